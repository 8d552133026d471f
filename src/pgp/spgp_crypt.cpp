// Encryption, signing, decryption and verification of the GnuPG engine.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "core/util_text.h"
#include "pgp/spgp_context.h"
#include "pgp/spgp_engine.h"
#include "pgp/spgp_packets.h"
#include "pgp/spgp_process.h"
#include "platform/files.h"

namespace zvl::gpg {

namespace {

// recipients and signer point into ring, so the ring must stay unchanged, and the struct must not
// be copied, while they are in use: a copy's pointers would still lead to the first ring.
struct Resolved {
  std::vector<Key> ring;
  std::vector<const Key*> recipients;
  const Key* signer = nullptr;
};

// A job that neither encrypts to keys nor signs returns before the ring is listed. Otherwise one
// listing serves the recipients and the signer. detail is set when a lookup fails, to the key text
// that failed, and left alone when the listing itself fails.
gpgme_error_t Resolve(const EncodeJob& job, Resolved& r, std::string* detail) {
  if (!job.encrypt && !job.sign) return 0;
  gpgme_error_t err = ListRing(r.ring);
  if (err) return err;
  if (job.encrypt) {
    if (job.recipients.empty()) return gpg_error(GPG_ERR_NO_PUBKEY);
    for (const auto& text : job.recipients) {
      std::vector<const Key*> found;
      err = FindKeys(r.ring, text, Use::Encrypt, true, found);
      if (err) {
        if (detail) *detail = text;
        return err;
      }
      // With single set, FindKeys succeeds with exactly one entry, so found[0] exists. Comparing
      // pointers is enough to drop duplicates because the lookups share one ring: a key id and an
      // address that name the same key give the same pointer.
      if (std::find(r.recipients.begin(), r.recipients.end(), found[0]) == r.recipients.end())
        r.recipients.push_back(found[0]);
    }
  }
  if (job.sign) {
    std::vector<const Key*> found;
    err = FindKeys(r.ring, job.signer, Use::Sign, true, found);
    if (err) {
      if (detail) *detail = job.signer;
      return err;
    }
    r.signer = found[0];
  }
  return 0;
}

// The words of GnuPG's status lines: "[GNUPG:] KEYWORD args".
gpgme_error_t StatusError(const std::string& status, bool& created) {
  created = false;
  gpgme_error_t err = 0;
  for (const std::string& line : SplitOn(status, '\n')) {
    std::vector<std::string> words = SplitWords(line);
    // Padding to four words keeps the references below in range for short or empty lines.
    words.resize(std::max<std::size_t>(words.size(), 4));
    const std::string &tag = words[0], &keyword = words[1], &b = words[3];
    if (tag != "[GNUPG:]") continue;
    if (keyword == "SIG_CREATED") created = true;
    // A passphrase error returns at once and so wins over an error noted earlier. For the other
    // keywords the first error found is kept.
    if (keyword == "BAD_PASSPHRASE" || keyword == "MISSING_PASSPHRASE")
      return gpg_error(GPG_ERR_BAD_PASSPHRASE);
    if (keyword == "INV_SGNR" && !err) err = gpg_error(GPG_ERR_UNUSABLE_SECKEY);
    if (keyword == "INV_RECP" && !err) err = gpg_error(GPG_ERR_UNUSABLE_PUBKEY);
    if ((keyword == "FAILURE" || keyword == "ERROR") && !err && !b.empty()) {
      // In "[GNUPG:] FAILURE sign 33554443" words[3] is the number, a full gpg error value with
      // the source in its high bits. gpgme_err_code looks at the code part alone, so 33554432,
      // which has a source but code 0, is not taken as an error.
      auto value = static_cast<gpgme_error_t>(std::strtoul(b.c_str(), nullptr, 10));
      if (gpgme_err_code(value)) err = value;
    }
  }
  return err;
}

// A signing run with a given signature time. GPGME cannot pass --faked-system-time, so gpg is
// started directly: an argument vector, no shell, the passphrase on descriptor 3 and the status
// lines on descriptor 4.
gpgme_error_t StampedRun(const EncodeJob& job, const Resolved& r) {
  InitGpgme();
  std::string gpgPath = "gpg";
  for (gpgme_engine_info_t e = nullptr; !gpgme_get_engine_info(&e) && e; e = e->next) {
    if (e->protocol == GPGME_PROTOCOL_OpenPGP && e->file_name) {
      gpgPath = e->file_name;
      break;
    }
  }
  ChildRun run;
  // The "!" after the stamp freezes gpg's clock there instead of letting it run on from that time.
  // "--trust-model always" and "--no-encrypt-to" match the flags RunEncode gives GPGME, so both
  // paths treat recipients alike.
  run.argv = {gpgPath,
              "--batch",
              "--no-tty",
              "--yes",
              "--status-fd",
              "4",
              "--no-encrypt-to",
              "--trust-model",
              "always",
              "--no-auto-key-retrieve",
              "--disable-dirmngr",
              "--faked-system-time",
              std::to_string(static_cast<long long>(job.stamp)) + "!"};
  // Without a passphrase here, descriptor 3 is not used and the agent's pinentry does the asking.
  // The line break ends the passphrase that gpg reads.
  if (job.signPassphrase) {
    run.argv.insert(run.argv.end(), {"--pinentry-mode", "loopback", "--passphrase-fd", "3"});
    run.inputs.push_back({3, *job.signPassphrase + "\n"});
  }
  if (job.armor) run.argv.push_back("--armor");
  if (job.textMode) run.argv.push_back("--textmode");
  // r.signer is set here because Encode takes this path for signing jobs alone, after Resolve has
  // succeeded. Full fingerprints leave gpg no choice between similar names.
  run.argv.insert(run.argv.end(), {"--local-user", r.signer->fpr});
  for (const Key* k : r.recipients) run.argv.insert(run.argv.end(), {"--recipient", k->fpr});
  NewOutput out(job.output);
  if (out.fd() < 0) return gpg_error(GPG_ERR_EIO);
  // gpg writes over the new file of our own (--yes), never over the target itself.
  run.argv.insert(run.argv.end(), {"--output", out.path()});
  if (job.encrypt)
    run.argv.insert(run.argv.end(), {"--encrypt", "--sign"});
  else
    run.argv.push_back(job.clearSign ? "--clear-sign" : "--sign");
  // "--" ends the options, so an input path that starts with "-" is still read as a file name.
  run.argv.insert(run.argv.end(), {"--", job.input});
  run.statusFd = 4;
  ChildResult res = RunChild(run);
  // The copy handed to the child is overwritten once the run is over, and no later step reads it.
  if (!run.inputs.empty()) std::fill(run.inputs[0].second.begin(), run.inputs[0].second.end(), '@');
  if (!res.started) return gpg_error(GPG_ERR_INV_ENGINE);
  bool created = false;
  gpgme_error_t err = StatusError(res.status, created);
  // Exit status 0 is not enough: without a SIG_CREATED line the run counts as failed and the
  // output is not committed.
  if (!err && (res.exitStatus != 0 || !created)) err = gpg_error(GPG_ERR_GENERAL);
  // Commit stands first in the condition so that it also runs after an error, with false. Its own
  // failure becomes GPG_ERR_EIO when there is no earlier error to report.
  if (!out.Commit(!err) && !err) err = gpg_error(GPG_ERR_EIO);
  return err;
}

gpgme_error_t RunEncode(const EncodeJob& job, const Resolved& r) {
  // One context carries one passphrase, so a conventional job uses its own and the others use the
  // signer's. An unset value is passed on as it is.
  const auto& pass = job.conventional ? job.conventionalPassphrase : job.signPassphrase;
  Context ctx(pass);
  if (ctx.error()) return ctx.error();
  gpgme_set_armor(ctx.get(), job.armor ? 1 : 0);
  gpgme_set_textmode(ctx.get(), job.textMode ? 1 : 0);
  std::string plain;
  if (!ReadFileBytes(job.input, plain)) return gpg_error(GPG_ERR_ENOENT);
  InputData in(plain);
  // The plain text is wiped before GPGME runs, so this order relies on InputData holding its own
  // copy of the bytes.
  std::fill(plain.begin(), plain.end(), '\0');
  OutputFile out(job.output);
  if (!in.data() || !out.ok()) return gpg_error(GPG_ERR_EIO);
  if (r.signer) {
    gpgme_error_t err = gpgme_signers_add(ctx.get(), r.signer->ref.get());
    if (err) return err;
  }
  std::vector<gpgme_key_t> recp;
  for (const Key* k : r.recipients) recp.push_back(k->ref.get());
  // GPGME takes the recipients as an array that ends with a null pointer.
  recp.push_back(nullptr);
  auto flags =
      static_cast<gpgme_encrypt_flags_t>(GPGME_ENCRYPT_ALWAYS_TRUST | GPGME_ENCRYPT_NO_ENCRYPT_TO);
  gpgme_error_t err;
  // Symmetric encryption takes no recipient list, just the extra flag.
  if (job.conventional && !job.encrypt && !job.sign) {
    err = gpgme_op_encrypt(ctx.get(), nullptr,
                           static_cast<gpgme_encrypt_flags_t>(flags | GPGME_ENCRYPT_SYMMETRIC),
                           in.data(), out.data());
  } else if (job.encrypt && job.sign) {
    err = gpgme_op_encrypt_sign(ctx.get(), recp.data(), flags, in.data(), out.data());
  } else if (job.encrypt) {
    err = gpgme_op_encrypt(ctx.get(), recp.data(), flags, in.data(), out.data());
  } else if (job.sign) {
    // Normal mode wraps the data together with the signature, while clear mode leaves the text
    // readable.
    err = gpgme_op_sign(ctx.get(), in.data(), out.data(),
                        job.clearSign ? GPGME_SIG_MODE_CLEAR : GPGME_SIG_MODE_NORMAL);
  } else {
    // Reached when the job asks for none of the three operations. It still goes through Finish
    // below, with false.
    err = gpg_error(GPG_ERR_INV_VALUE);
  }
  err = ctx.Judge(err);
  if (!out.Finish(!err) && !err) err = gpg_error(GPG_ERR_EIO);
  return err;
}

// The keygrips of the private keys on the ring, for Decode, which does not work out which of them
// the message needs. A failed listing gives an empty list, and then nothing is forgotten.
std::vector<std::string> AllSecretGrips() {
  std::vector<Key> secret;
  std::vector<std::string> grips;
  if (ListRing(secret, true)) return grips;
  for (const auto& k : secret)
    grips.insert(grips.end(), k.secretGrips.begin(), k.secretGrips.end());
  return grips;
}

// Revoked and expired are gathered from three places: the signature's summary, its status code and
// the key on the ring. One of them is enough to set the flag.
SignatureOutcome Outcome(gpgme_signature_t sig, const std::vector<Key>& ring) {
  SignatureOutcome o;
  o.status = sig->status;
  o.timestamp = static_cast<long>(sig->timestamp);
  o.validity = sig->validity;
  o.revoked = (sig->summary & GPGME_SIGSUM_KEY_REVOKED) ||
              gpgme_err_code(sig->status) == GPG_ERR_CERT_REVOKED;
  o.expired = (sig->summary & GPGME_SIGSUM_KEY_EXPIRED) ||
              gpgme_err_code(sig->status) == GPG_ERR_KEY_EXPIRED;
  std::string fpr = sig->fpr ? sig->fpr : "";
  std::transform(fpr.begin(), fpr.end(), fpr.begin(), ::toupper);
  for (const auto& k : ring) {
    bool mine = std::any_of(k.subkeyFprs.begin(), k.subkeyFprs.end(), [&](const std::string& f) {
      // GPGME may give a full fingerprint or just a key id, so the ends are compared: a 16-digit
      // id matches the last 16 digits of a 40-digit fingerprint. An empty one must be refused, as
      // it would match the first key on the ring.
      return !fpr.empty() && f.size() >= fpr.size() &&
             f.compare(f.size() - fpr.size(), fpr.size(), fpr) == 0;
    });
    if (!mine) continue;
    // The primary key's id is reported even when a subkey made the signature.
    o.keyId = k.keyId;
    o.userId = k.userId;
    o.disabled = k.disabled;
    o.revoked = o.revoked || k.revoked;
    o.expired = o.expired || k.expired;
    return o;
  }
  // Not on the ring: the signature names the signing key by its id or fingerprint.
  if (fpr.size() >= 8) o.keyId = "0x" + fpr.substr(fpr.size() - 8);
  return o;
}

}  // namespace

gpgme_error_t Encode(const EncodeJob& job, std::string* detail) {
  // Failures leave the output path as it was: only a new file of this run is ever removed.
  Resolved r;
  gpgme_error_t err = Resolve(job, r, detail);
  if (err) return err;
  // An empty conventional passphrase is refused before an output file is opened. An unset one
  // passes.
  if (job.conventional && !job.encrypt && !job.sign && job.conventionalPassphrase &&
      job.conventionalPassphrase->empty())
    return gpg_error(GPG_ERR_NO_PASSPHRASE);
  // The agent must not answer for the passphrase the caller brings.
  std::vector<std::string> grips;
  if (r.signer && job.signPassphrase) grips = r.signer->secretGrips;
  ForgetPassphrases(grips);
  // The stamp matters to signing jobs alone. With stamp 0, or without a signature, the job goes
  // through GPGME.
  err = job.sign && job.stamp ? StampedRun(job, r) : RunEncode(job, r);
  // Forgotten again after success or failure, so that what the run left in the agent's cache does
  // not outlive it.
  ForgetPassphrases(grips);
  return err;
}

gpgme_error_t Decode(const DecodeJob& job, std::vector<SignatureOutcome>& signatures) {
  signatures.clear();
  std::string bytes;
  if (!ReadFileBytes(job.input, bytes)) return gpg_error(GPG_ERR_ENOENT);
  // The scan decides between decrypting and verifying, and turns away input that is not PGP before
  // an output is opened.
  PacketScan scan = ScanPackets(bytes);
  if (!scan.pgp) return gpg_error(GPG_ERR_NO_DATA);
  std::vector<std::string> grips;
  if (scan.encrypted && job.passphrase) grips = AllSecretGrips();
  ForgetPassphrases(grips);
  gpgme_error_t err;
  {
    Context ctx(job.passphrase);
    if (ctx.error()) return ctx.error();
    InputData in(bytes);
    OutputFile out(job.output);
    if (!in.data() || !out.ok()) return gpg_error(GPG_ERR_EIO);
    if (scan.encrypted)
      err = gpgme_op_decrypt_verify(ctx.get(), in.data(), out.data());
    else
      err = gpgme_op_verify(ctx.get(), in.data(), nullptr, out.data());
    err = ctx.Judge(err);
    // GPGME reports a bad signature in that signature's status, not as an error of the operation,
    // so callers must look at the outcomes even when the result is 0.
    gpgme_verify_result_t vr = err ? nullptr : gpgme_op_verify_result(ctx.get());
    if (vr && vr->signatures) {
      std::vector<Key> ring;
      // If this listing fails the ring is empty, and Outcome then falls back to the id in the
      // signature.
      ListRing(ring);
      for (gpgme_signature_t s = vr->signatures; s; s = s->next)
        signatures.push_back(Outcome(s, ring));
    }
    if (!out.Finish(!err) && !err) err = gpg_error(GPG_ERR_EIO);
  }
  ForgetPassphrases(grips);
  return err;
}

}  // namespace zvl::gpg
