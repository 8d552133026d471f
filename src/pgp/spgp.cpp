// The ten functions of the PGP library layer (spgp.h) over the GnuPG engine.
#include "pgp/spgp.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "core/program_clock.h"
#include "core/util_text.h"
#include "pgp/spgp_context.h"
#include "pgp/spgp_engine.h"
#include "pgp/spgp_packets.h"
#include "platform/files.h"

namespace zvl {

using gpg::Key;
using gpg::Use;

namespace {

// Building a std::string from a null pointer is undefined, so a null argument counts as an empty
// text.
std::string Text(const char* p) { return p ? p : ""; }

// Strips blanks alone; tabs and line ends stay. A text of nothing but blanks becomes empty.
std::string Trimmed(const std::string& s) {
  auto b = s.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// Zeroing the whole buffer also supplies the closing NUL that the copying code below never writes
// itself.
void Clear(char* buf, std::int32_t size) {
  if (buf && size > 0) std::memset(buf, 0, static_cast<std::size_t>(size));
}

// Copies a result into the caller's buffer; it must fit whole.
std::int32_t Put(char* buf, std::int32_t size, const std::string& text) {
  // Cleared before the size test, so a result that is refused leaves an empty text rather than an
  // old one. One byte is kept for the NUL: 10 characters need a size of 11.
  Clear(buf, size);
  if (!buf || size <= 0 || text.size() >= static_cast<std::size_t>(size))
    return kSpgpBufferTooSmall;
  std::memcpy(buf, text.data(), text.size());
  return 0;
}

// Keeps whole CR LF-ended lines while they fit.
std::string WholeLinesThatFit(const std::string& text, std::int32_t size) {
  if (size <= 0) return {};
  if (text.size() < static_cast<std::size_t>(size)) return text;
  // The line end must start early enough to leave room for its own two characters and the NUL.
  // With size 10 the search starts at position 7, so the longest result is 9 characters.
  auto cut = text.rfind("\r\n", static_cast<std::size_t>(size) - 3);
  return cut == std::string::npos ? std::string() : text.substr(0, cut + 2);
}

// A gpgme_error_t also carries the source of the error in its upper bits, so the bare code is
// taken out before comparing. Codes without a constant of their own are negated:
// GPG_ERR_INV_VALUE, 55, comes back as -55.
std::int32_t Code(gpgme_error_t err) {
  auto c = gpgme_err_code(err);
  switch (c) {
    case GPG_ERR_NO_ERROR: return 0;
    case GPG_ERR_BAD_PASSPHRASE:
    case GPG_ERR_NO_PASSPHRASE: return kSpgpBadPassphrase;
    case GPG_ERR_NO_PUBKEY:
    case GPG_ERR_NOT_FOUND: return kSpgpKeyNotFound;
    case GPG_ERR_AMBIGUOUS_NAME: return kSpgpAmbiguousKey;
    default: return -static_cast<std::int32_t>(c);
  }
}

// Adds a CR just where an LF lacks one, so text that already has CR LF line ends passes through
// unchanged and a second pass does no harm.
std::string Crlf(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 40);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  return out;
}

// The time is seconds since 1970 and is shown in UTC whatever the local zone: 0 gives
// "1970-01-01", or "1970-01-01 00:00:00 GMT" with the time.
std::string UtcText(long t, bool withTime) {
  std::time_t tt = static_cast<std::time_t>(t);
  std::tm tm{};
  gmtime_r(&tt, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, withTime ? "%Y-%m-%d %H:%M:%S GMT" : "%Y-%m-%d", &tm);
  return buf;
}

// Algorithm codes: 1 RSA, 2 RSA encrypt-only, 3 RSA sign-only, 4 ElGamal, 5 DSA. Elliptic-curve
// primaries (EdDSA, ECDSA) get 5: the family of signing keys with Diffie-Hellman-type
// encryption subkeys that the "DSA (DH, ElGamal)" preference stands for.
std::string AlgorithmCode(int algo) {
  switch (algo) {
    case GPGME_PK_RSA: return "1";
    case GPGME_PK_RSA_E: return "2";
    case GPGME_PK_RSA_S: return "3";
    case GPGME_PK_ELG:
    case GPGME_PK_ELG_E: return "4";
    case GPGME_PK_DSA:
    case GPGME_PK_ECC:
    case GPGME_PK_ECDSA:
    case GPGME_PK_EDDSA: return "5";
    default: return "0";
  }
}

// Owner trust codes: 0 Undefined, 1 Unknown, 2 Never, 5 Marginal, 6 Complete, 7 Ultimate.
std::string TrustCode(int trust) {
  switch (trust) {
    case GPGME_VALIDITY_UNDEFINED: return "0";
    case GPGME_VALIDITY_NEVER: return "2";
    case GPGME_VALIDITY_MARGINAL: return "5";
    case GPGME_VALIDITY_FULL: return "6";
    case GPGME_VALIDITY_ULTIMATE: return "7";
    // Values without a case, GPGME_VALIDITY_UNKNOWN among them, count as Unknown, not Undefined.
    default: return "1";
  }
}

// Validity codes: 0 Unknown, 1 Invalid, 2 Marginal, 3 Complete.
std::string ValidityCode(int validity) {
  switch (validity) {
    case GPGME_VALIDITY_NEVER: return "1";
    case GPGME_VALIDITY_MARGINAL: return "2";
    case GPGME_VALIDITY_FULL:
    case GPGME_VALIDITY_ULTIMATE: return "3";
    default: return "0";
  }
}

std::string StateWords(const Key& k) {
  std::string w;
  auto add = [&](bool on, const char* word) {
    if (!on) return;
    if (!w.empty()) w += ' ';
    w += word;
  };
  add(k.revoked, "revoked");
  add(k.expired, "expired");
  add(k.disabled, "disabled");
  add(k.invalid, "invalid");
  return w;
}

// Groups of four digits with a wider gap in the middle. For 40 digits the double blank comes at i
// = 20, between the fifth and sixth group, which makes 50 characters in all.
std::string FingerprintText(const std::string& fpr) {
  std::string out;
  for (std::size_t i = 0; i < fpr.size(); i += 4) {
    if (i) out += i == fpr.size() / 2 ? "  " : " ";
    out += fpr.substr(i, 4);
  }
  return out;
}

std::string Flag(bool on) { return on ? "1" : "0"; }

// Reports the first signature and ignores further ones. The line has eleven TAB-separated fields,
// and readers find them by position, so none may be dropped when its value is empty.
std::string SignatureLine(const std::vector<gpg::SignatureOutcome>& sigs, std::int32_t size) {
  if (sigs.empty()) return "1";
  const auto& s = sigs.front();
  auto code = gpgme_err_code(s.status);
  // Status tells whether the signature itself matches the data: "0" it does, even if the key or
  // signature has expired or the key is revoked, "3" the signer's key is missing, "2" anything
  // else.
  std::string status = "2";
  if (code == GPG_ERR_NO_ERROR || code == GPG_ERR_KEY_EXPIRED || code == GPG_ERR_SIG_EXPIRED ||
      code == GPG_ERR_CERT_REVOKED)
    status = "0";
  else if (code == GPG_ERR_NO_PUBKEY)
    status = "3";
  // Stricter than the status: a signature from an expired key has status "0" but is not flagged
  // valid.
  bool valid = code == GPG_ERR_NO_ERROR && !s.revoked && !s.expired && !s.disabled;
  auto build = [&](const std::string& signer) {
    return status + "\t" + s.keyId + "\t" + signer + "\t" + UtcText(s.timestamp, true) +
           "\t0\t0\t" + Flag(valid) + "\t" + ValidityCode(s.validity) + "\t" + Flag(s.revoked) +
           "\t" + Flag(s.disabled) + "\t" + Flag(s.expired);
  };
  std::string signer = s.userId;
  std::string line = build(signer);
  // A long user id is shortened so that the whole line fits the caller's field.
  if (size > 0 && line.size() >= static_cast<std::size_t>(size)) {
    // The extra 1 makes room for the NUL. A line of 300 characters for a field of 256 is 45 over,
    // and cutting 45 from the signer leaves 255.
    std::size_t over = line.size() - static_cast<std::size_t>(size) + 1;
    signer.resize(signer.size() > over ? signer.size() - over : 0);
    line = build(signer);
  }
  return line;
}

// Empty pieces are dropped, so "a@b, ,c@d," gives two recipients. Since every comma separates, a
// key text containing one cannot be passed whole.
std::vector<std::string> SplitRecipients(const std::string& text) {
  std::vector<std::string> out;
  for (const std::string& piece : SplitOn(text, ',')) {
    std::string item = Trimmed(piece);
    if (!item.empty()) out.push_back(item);
  }
  return out;
}

// The returned pointer points into `ring`, which must outlive it and stay unchanged. Null is
// returned exactly when `code` is not 0, so callers can return `code` straight away.
const Key* OneKey(const std::vector<Key>& ring, const std::string& text, std::int32_t& code) {
  std::vector<const Key*> found;
  code = Code(gpg::FindKeys(ring, text, Use::Any, true, found));
  return code ? nullptr : found.front();
}

}  // namespace

// Translates the flat argument list into one EncodeJob, rejects combinations the job cannot
// express, and leaves the work to gpg::Encode. Null texts are accepted and count as empty.
std::int32_t spgpencodefile(const char* inputPath, const char* outputPath, std::int32_t encrypt,
                            std::int32_t sign, std::int32_t /*fixed5*/, std::int32_t conventional,
                            std::int32_t /*fixed7*/, std::int32_t armor, std::int32_t armor2,
                            std::int32_t clearSign, const char* recipients, const char* signer,
                            const char* signPassphrase, const char* conventionalPassphrase,
                            const char* /*spare*/) {
  gpg::EncodeJob job;
  job.input = Text(inputPath);
  job.output = Text(outputPath);
  if (job.input.empty() || job.output.empty()) return Code(gpg_error(GPG_ERR_INV_VALUE));
  job.encrypt = encrypt != 0;
  job.sign = sign != 0;
  job.conventional = conventional != 0;
  // Passphrase encryption stands alone here: it cannot be combined with signing or with encryption
  // to keys.
  if (job.conventional && (job.encrypt || job.sign)) return Code(gpg_error(GPG_ERR_NOT_SUPPORTED));
  job.armor = armor != 0 || armor2 != 0;
  // A clear-signed text is readable by definition, so the flag is dropped when the job also
  // encrypts, and it means nothing without a signature.
  job.clearSign = clearSign != 0 && job.sign && !job.encrypt;
  job.recipients = SplitRecipients(Text(recipients));
  job.signer = Trimmed(Text(signer));
  // Both passphrases are set even when the argument is null, which is what makes the dereferences
  // after Encode valid.
  job.signPassphrase = Text(signPassphrase);
  job.conventionalPassphrase = Text(conventionalPassphrase);
  job.stamp = job.sign ? PgpStampTime() : 0;
  std::int32_t code = Code(gpg::Encode(job));
  // Overwrites this function's own copies before the memory is freed, on failure as well as on
  // success. The caller's texts are const and remain the caller's to wipe.
  std::fill(job.signPassphrase->begin(), job.signPassphrase->end(), '@');
  std::fill(job.conventionalPassphrase->begin(), job.conventionalPassphrase->end(), '@');
  return code;
}

std::int32_t spgpdecodefile(const char* inputPath, const char* outputPath, const char* passphrase,
                            char* result, std::int32_t resultSize) {
  // Cleared before the first possible return, so after an error the caller finds an empty result
  // and not that of an earlier message.
  Clear(result, resultSize);
  gpg::DecodeJob job;
  job.input = Text(inputPath);
  job.output = Text(outputPath);
  if (job.input.empty() || job.output.empty()) return Code(gpg_error(GPG_ERR_INV_VALUE));
  job.passphrase = Text(passphrase);
  std::vector<gpg::SignatureOutcome> sigs;
  std::int32_t code = Code(gpg::Decode(job, sigs));
  // Must come before the error return below, or a failed decryption would leave the passphrase in
  // freed memory.
  std::fill(job.passphrase->begin(), job.passphrase->end(), '@');
  if (code) return code;
  Put(result, resultSize, SignatureLine(sigs, resultSize));
  return 0;
}

// An empty key ring is a success with an empty text. A listing cut to fit also returns 0, so the
// caller cannot tell from the code that keys were left out.
std::int32_t spgpkeyringid(char* buffer, std::int32_t size) {
  Clear(buffer, size);
  std::vector<Key> ring;
  if (auto err = gpg::ListRing(ring)) return Code(err);
  std::string text;
  for (const auto& k : ring)
    text += (k.secret ? "1\t" : "0\t") + k.keyId + "\t" + k.userId + "\r\n";
  return Put(buffer, size, WholeLinesThatFit(text, size));
}

// Unlike the ring listing, the line is never shortened, since a missing field would shift the
// meaning of the rest: if it does not fit, the buffer stays empty and kSpgpBufferTooSmall is
// returned.
std::int32_t spgpkeyprops(const char* keyId, char* buffer, std::int32_t size) {
  Clear(buffer, size);
  std::vector<Key> ring;
  if (auto err = gpg::ListRing(ring)) return Code(err);
  std::int32_t code = 0;
  const Key* k = OneKey(ring, Text(keyId), code);
  if (!k) return code;
  // The ninth field lets the key's state override its validity: a revoked key that GnuPG rates as
  // fully valid gives "1" (Invalid), not "3".
  std::string line =
      Flag(k->secret) + "\t" + k->keyId + "\t" + k->userId + "\t" + std::to_string(k->bits) + "\t" +
      UtcText(k->created, false) + "\t" + StateWords(*k) + "\t" + FingerprintText(k->fpr) + "\t" +
      TrustCode(k->ownerTrust) + "\t" +
      (k->revoked || k->expired || k->disabled || k->invalid ? std::string("1")
                                                             : ValidityCode(k->validity)) +
      "\t" + AlgorithmCode(k->algo);
  return Put(buffer, size, line);
}

std::int32_t spgpkeyexport(const char* keyId, char* buffer, std::int32_t size,
                           std::int32_t privateAndSignatures, std::int32_t singleKey) {
  Clear(buffer, size);
  std::vector<Key> ring;
  if (auto err = gpg::ListRing(ring)) return Code(err);
  // Several keys may be exported together unless `singleKey` is 1, so this calls FindKeys itself
  // instead of going through OneKey.
  std::vector<const Key*> found;
  if (auto err = gpg::FindKeys(ring, Text(keyId), Use::Any, singleKey == 1, found))
    return Code(err);
  std::string armored;
  // One flag drives both choices, so third-party signatures and the private key are exported
  // together or not at all. Any value other than 1 means the public key alone.
  bool full = privateAndSignatures == 1;
  if (auto err = gpg::Export(found, full, full, armored)) return Code(err);
  // Converted before the size check, because each added CR takes room in the caller's buffer. An
  // armoured block is useless when cut, so it goes in whole or not at all.
  return Put(buffer, size, Crlf(armored));
}

std::int32_t spgpkeyremove(const char* keyId) {
  std::vector<Key> ring;
  if (auto err = gpg::ListRing(ring)) return Code(err);
  std::int32_t code = 0;
  const Key* k = OneKey(ring, Text(keyId), code);
  if (!k) return code;
  // Tested before anything is removed, so a refusal leaves the ring as it was.
  if (k->secret) return kSpgpPrivateKeyPresent;
  return Code(gpg::RemovePublic(*k));
}

std::int32_t spgpkeyimportfile(const char* path, char* buffer, std::int32_t size) {
  Clear(buffer, size);
  gpg::ImportOutcome outcome;
  if (auto err = gpg::ImportFile(Text(path), outcome)) return Code(err);
  // GnuPG does not treat a file without keys as an error, so the count is checked here to keep the
  // caller from taking it for a successful import.
  if (outcome.considered == 0) return kSpgpKeyNotFound;
  std::string text = "Keys found: " + std::to_string(outcome.considered) +
                     ", imported: " + std::to_string(outcome.imported) +
                     ", unchanged: " + std::to_string(outcome.unchanged) +
                     ", not imported: " + std::to_string(outcome.notImported) + "\r\n";
  // Follows the key id form used throughout: a fingerprint ending in 89ABCDEF is listed as
  // 0x89ABCDEF.
  for (const auto& fpr : outcome.fprs)
    text += "0x" + (fpr.size() >= 8 ? fpr.substr(fpr.size() - 8) : fpr) + "\r\n";
  // The keys are in; a summary that does not fit is only shortened.
  Put(buffer, size, WholeLinesThatFit(text, size));
  return 0;
}

// Answers what it can from the packets alone and lists the key ring last, so codes 2 to 4 do not
// depend on a working GnuPG. Where the result is not 0 the buffer stays empty.
std::int32_t spgpanalyzefileex(const char* path, char* buffer, std::int32_t size) {
  Clear(buffer, size);
  std::string bytes;
  if (!ReadFileBytes(Text(path), bytes)) return Code(gpg_error(GPG_ERR_ENOENT));
  gpg::PacketScan scan = gpg::ScanPackets(bytes);
  if (!scan.pgp) return 2;
  if (scan.unsupported) return 3;
  if (!scan.encrypted) return 4;
  // Encrypted data that names no public key recipient can be opened by passphrase alone, hence the
  // code for conventional encryption.
  if (scan.recipients.empty()) return 5;
  std::vector<Key> ring;
  if (auto err = gpg::ListRing(ring)) return Code(err);
  int unknown = 0;
  bool hidden = false;
  std::vector<std::string> ids;
  // A message may be encrypted to two subkeys of one key; its id must still be listed once.
  auto addId = [&](const std::string& id) {
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
  };
  for (const auto& rid : scan.recipients) {
    if (rid == "0000000000000000") {  // a recipient the sender chose not to name
      hidden = true;
      ++unknown;
      continue;
    }
    // A recipient is named by the tail of a fingerprint: a 16-digit id is compared with the last
    // 16 digits. Subkeys are searched because encryption normally goes to a subkey, whose id
    // differs from the primary key's.
    auto endsWith = [&](const std::string& f) {
      return f.size() >= rid.size() && f.compare(f.size() - rid.size(), rid.size(), rid) == 0;
    };
    const Key* owner = nullptr;
    for (const auto& k : ring)
      if (std::any_of(k.subkeyFprs.begin(), k.subkeyFprs.end(), endsWith)) owner = &k;
    if (!owner) {
      ++unknown;
      continue;
    }
    // Asks for the private half of the very subkey addressed, not just any private part of the
    // key. A recipient whose public key alone is here is neither unknown nor listed.
    if (std::any_of(owner->secretFprs.begin(), owner->secretFprs.end(), endsWith))
      addId(owner->keyId);
  }
  // Unnamed recipients may be any of the user's keys: all of them are candidates.
  if (ids.empty() && hidden)
    for (const auto& k : ring)
      if (k.secret) addId(k.keyId);
  // With a passphrase packet present the message can still be opened without a private key, so 5
  // is returned rather than 6.
  if (ids.empty()) return scan.conventional ? 5 : 6;
  // For three recipients, one not on the ring, one a correspondent and one the user, this gives
  // "Unknown keys: 1", "Recipients: 3" and a single key id.
  std::string text = "Unknown keys: " + std::to_string(unknown) +
                     "\r\nRecipients: " + std::to_string(scan.recipients.size()) + "\r\n";
  for (std::size_t i = 0; i < ids.size(); ++i) text += (i ? "\t" : "") + ids[i];
  text += "\r\n";
  return Put(buffer, size, text);
}

// The keys found are discarded and the code is the answer. A result other than 0 can also mean
// that the ring could not be listed, not just that the key is missing.
std::int32_t spgpkeyisonring(const char* keyIdOrAddress) {
  std::vector<Key> ring;
  if (auto err = gpg::ListRing(ring)) return Code(err);
  std::vector<const Key*> found;
  return Code(gpg::FindKeys(ring, Text(keyIdOrAddress), Use::Encrypt, false, found));
}

std::int32_t spgpgeterrorstring(std::int32_t code, char* buffer, std::int32_t size) {
  std::string text;
  switch (code) {
    case 0: text = "No error"; break;
    case kSpgpBadPassphrase: text = "Bad passphrase"; break;
    case kSpgpKeyNotFound: text = "Key not found"; break;
    case kSpgpPrivateKeyPresent:
      text =
          "The private half of this key is on the key ring; remove it with GnuPG "
          "(gpg --delete-secret-and-public-key)";
      break;
    case kSpgpAmbiguousKey: text = "More than one key answers to this key text"; break;
    case kSpgpBufferTooSmall: text = "The result does not fit into the buffer"; break;
    default:
      // The lower bound keeps the value within the 16 bits of a gpg-error code and also makes the
      // negation safe for the smallest integer. The layer's own codes fall in this range too, so
      // their cases must come first.
      if (code < 0 && code > -65536) {
        // This may be the first call into the library, and GPGME has to be initialised before its
        // other functions are used.
        gpg::InitGpgme();
        text = gpgme_strerror(
            gpgme_err_make(GPG_ERR_SOURCE_UNKNOWN, static_cast<gpgme_err_code_t>(-code)));
      } else {
        // Positive codes end up here, such as those of spgpanalyzefileex: 6 gives "PGP failure 6".
        text = "PGP failure " + std::to_string(code);
      }
  }
  Clear(buffer, size);
  if (!buffer || size <= 0) return kSpgpBufferTooSmall;
  // A message is still useful when cut, so it is shortened instead of refused; the last byte stays
  // NUL.
  std::size_t n = std::min(text.size(), static_cast<std::size_t>(size) - 1);
  std::memcpy(buffer, text.data(), n);
  return 0;
}

}  // namespace zvl
