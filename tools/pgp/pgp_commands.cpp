#include "pgp_commands.h"

#include <cstdio>
#include <ctime>
#include <filesystem>

#include "pgp/spgp_engine.h"
#include "pgp/spgp_packets.h"
#include "pgp_direct.h"
#include "platform/files.h"

namespace zvl::pgptool {

namespace fs = std::filesystem;

namespace {

std::string ErrorText(gpgme_error_t err, const std::string& detail) {
  std::string text = gpgme_strerror(err);
  return detail.empty() ? text : text + " (" + detail + ")";
}

bool HasExtension(const std::string& path) { return fs::path(path).has_extension(); }

void Wipe(std::optional<std::string>& secret) {
  if (secret) std::fill(secret->begin(), secret->end(), '@');
}

void PrintSignature(const gpg::SignatureOutcome& s) {
  std::time_t t = static_cast<std::time_t>(s.timestamp);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char when[32];
  std::strftime(when, sizeof when, "%Y/%m/%d %H:%M GMT", &tm);
  auto code = gpgme_err_code(s.status);
  if (code == GPG_ERR_NO_PUBKEY) {
    std::printf("Key matching expected Key ID %s not found: can't check signature.\n",
                s.keyId.c_str());
    return;
  }
  bool good = code == GPG_ERR_NO_ERROR || code == GPG_ERR_KEY_EXPIRED ||
              code == GPG_ERR_CERT_REVOKED || code == GPG_ERR_SIG_EXPIRED;
  std::printf("%s signature from user \"%s\".\n", good ? "Good" : "WARNING: Bad", s.userId.c_str());
  std::printf("Signature made %s using key %s\n", when, s.keyId.c_str());
  if (s.revoked) std::printf("WARNING: this key has been revoked by its owner.\n");
  if (s.expired) std::printf("WARNING: this key has expired.\n");
}

// Whether the file holds keys to add rather than a message, from its text and its packets.
bool HoldsKeys(const std::string& bytes, const gpg::PacketScan& scan) {
  if (bytes.find("-----BEGIN PGP PUBLIC KEY BLOCK-----") != std::string::npos ||
      bytes.find("-----BEGIN PGP PRIVATE KEY BLOCK-----") != std::string::npos)
    return true;
  return scan.firstDataTag == 6 || scan.firstDataTag == 5;
}

}  // namespace

int Fail(const std::string& message) {
  std::fprintf(stderr, "pgp: %s\n", message.c_str());
  return 1;
}

std::string OutputBeside(const std::string& input, bool armor) {
  fs::path p(input);
  p.replace_extension(armor ? ".asc" : ".pgp");
  return p.string();
}

int EncryptOrSign(const Options& o) {
  if (o.args.empty()) return Fail("no input file given");
  gpg::EncodeJob job;
  job.input = o.args[0];
  if (!fs::is_regular_file(job.input)) return Fail("file " + job.input + " does not exist");
  bool c = o.letters.find('c') != std::string::npos;
  job.encrypt = o.letters.find('e') != std::string::npos;
  job.sign = o.letters.find('s') != std::string::npos;
  if (c && (job.encrypt || job.sign)) return Fail("-c cannot be mixed with -e or -s");
  job.conventional = c;
  job.armor = o.Armor();
  job.textMode = o.TextMode();
  job.clearSign = job.sign && !job.encrypt && job.armor && o.Flag("clearsig", true);
  job.output = o.output.empty()
                   ? OutputBeside(job.input, job.armor)
                   : (HasExtension(o.output) ? o.output : OutputBeside(o.output, job.armor));
  if (job.encrypt) {
    job.recipients.assign(o.args.begin() + 1, o.args.end());
    if (o.Flag("encrypttoself", false) && !o.Value("myname").empty())
      job.recipients.push_back(o.Value("myname"));
    if (job.recipients.empty()) return Fail("no recipient given");
  }
  if (job.sign) {
    job.signer = o.signer.empty() ? o.Value("myname") : o.signer;
    if (job.signer.empty()) return Fail("no signing key given (-u)");
    job.stamp = static_cast<std::time_t>(SigningStamp());
  }
  if (job.sign || job.conventional) {
    std::string error;
    auto pass = TakePassphrase(o.Batch(), error);
    if (!error.empty()) return Fail(error);
    if (job.conventional && o.Batch() && (!pass || pass->empty()))
      return Fail("no passphrase for conventional encryption (PGPPASSFD)");
    (job.conventional ? job.conventionalPassphrase : job.signPassphrase) = pass;
  }
  std::string detail;
  // Encryption alone, a chain's every hop, is done by gpg directly (see pgp_direct.h).
  const bool direct = job.encrypt && !job.sign && !job.conventional;
  gpgme_error_t err = direct ? EncryptDirect(job, &detail) : gpg::Encode(job, &detail);
  Wipe(job.signPassphrase);
  Wipe(job.conventionalPassphrase);
  if (err) return Fail(ErrorText(err, detail));
  std::printf("%s file: %s\n", job.armor ? "Transport armor" : "Ciphertext", job.output.c_str());
  return 0;
}

int DecryptOrAddKeys(const Options& o) {
  if (o.args.empty()) return Fail("no input file given");
  const std::string& input = o.args[0];
  if (!fs::is_regular_file(input)) return Fail("file " + input + " does not exist");
  std::string bytes;
  if (!ReadFileBytes(input, bytes)) return Fail("file " + input + " cannot be read");
  const gpg::PacketScan scan = gpg::ScanPackets(bytes);
  if (HoldsKeys(bytes, scan)) return AddKeys(o, input);
  std::fill(bytes.begin(), bytes.end(), '\0');
  gpg::DecodeJob job;
  job.input = input;
  job.output = o.output;
  if (job.output.empty()) {
    fs::path p(input);
    p.replace_extension();
    job.output = p.string() == input ? input + ".out" : p.string();
  }
  std::string error;
  job.passphrase = TakePassphrase(o.Batch(), error);
  if (!error.empty()) return Fail(error);
  std::vector<gpg::SignatureOutcome> sigs;
  // An encrypted file, a chain's every hop, is opened by gpg directly (see pgp_direct.h).
  gpgme_error_t err =
      scan.pgp && scan.encrypted ? DecryptDirect(job, sigs) : gpg::Decode(job, sigs);
  if (job.passphrase) std::fill(job.passphrase->begin(), job.passphrase->end(), '@');
  if (err) return Fail(ErrorText(err, input));
  for (const auto& s : sigs) PrintSignature(s);
  std::printf("Plaintext filename: %s\n", job.output.c_str());
  return 0;
}

}  // namespace zvl::pgptool
