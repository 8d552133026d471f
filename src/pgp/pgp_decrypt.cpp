/*
 * Decrypts a file through the PGP library or the pgp command line, rewrites an armour's header,
 * and tests a passphrase by a round trip. PgpDecryptFile reserves an output name, then hands over
 * to the back end that UsesPgpProgram selects; an empty path is the failure sign both share.
 * TestPassphrase feeds the output of PgpEncryptFile to PgpDecryptFile. CopyArmorRewriteVersion
 * works on streams, apart from these.
 */
#include "pgp/pgp_decrypt.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include "core/dos_runner.h"
#include "core/language.h"
#include "core/state.h"
#include "core/text_basics.h"
#include "core/util.h"
#include "pgp/pgp_encrypt.h"
#include "pgp/spgp.h"
#include "platform/random.h"

namespace zvl {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kLibraryPassphraseLimit = 255;

bool PathExists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::exists(path, ec);
}

void Remove(const std::string& path) {
  std::error_code ec;
  if (!path.empty()) fs::remove(path, ec);
}

// errorCode can be 0 on failure, when the library reports success but no output exists, so callers
// must go by the returned path. The reserved output is removed on failure because the caller gets
// no path to delete.
std::string DecryptWithLibrary(const std::string& input, const std::string& output,
                               const std::string& passphrase, std::int32_t& errorCode,
                               std::string& signatureText) {
  std::string pass = passphrase == kNoPassphraseMarker
                         ? std::string()
                         : passphrase.substr(0, kLibraryPassphraseLimit);
  std::vector<char> result(256, '\0');
  std::int32_t r = spgpdecodefile(input.c_str(), output.c_str(), pass.c_str(), result.data(),
                                  static_cast<std::int32_t>(result.size()));
  std::fill(pass.begin(), pass.end(), '@');
  if (r != 0 || !PathExists(output)) {
    Remove(output);
    errorCode = r;
    signatureText.clear();
    return {};
  }
  signatureText = std::string(result.data());
  PumpEvents();
  return output;
}

std::string DecryptWithProgram(const std::string& input, const std::string& output,
                               const std::string& passphrase, const std::string& signatureText) {
  // pgp makes the output file itself: the reserved name is given up, so that a file found
  // afterwards can only be pgp's.
  Remove(output);
  std::string tail = PathArgument(input) + " -o " + PathArgument(output);
  // Neither line nor display holds the passphrase; it reaches RunDosCommand only through secret.
  std::string line = "pgp +bat " + tail;
  std::string display = line;
  // These defaults stay for an empty passphrase, when pgp may have to ask the user. The marker
  // counts as a passphrase below: it takes the stored window mode but leaves secret empty, so
  // nullptr is passed.
  int style = dos::Visible;
  int mode = dos::WaitJob;
  std::string secret;
  if (!passphrase.empty()) {
    style = static_cast<int>(SafeVal(St().PData[PD::DosWindowMode]));
    mode = signatureText.rfind("Decrypt", 0) == 0 ? dos::WaitJob : dos::Wait;
    display = "pgp +bat -z\"***Passphrase***\" " + tail;
    if (passphrase != kNoPassphraseMarker) secret = passphrase;
  }
  RunDosCommand(line, style, "NUL", display, "", mode, secret.empty() ? nullptr : &secret);
  std::fill(secret.begin(), secret.end(), '@');
  return PathExists(output) ? output : std::string();
}

// Lines of the input, read whole without their line end (CR LF or LF).
class LineSource {
 public:
  explicit LineSource(std::istream& in) : in_(in) {}
  bool Read(std::string& line) {
    line.clear();
    if (!std::getline(in_, line)) {
      line.clear();
      return false;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
  }
  bool AtEnd() { return in_.peek() == std::char_traits<char>::eof(); }

 private:
  std::istream& in_;
};

bool Wrapped(const std::string& line, const std::string& head) {
  const std::string tail = "-----";
  return line.size() >= head.size() + tail.size() && line.compare(0, head.size(), head) == 0 &&
         line.compare(line.size() - tail.size(), tail.size(), tail) == 0;
}
bool ArmorBegin(const std::string& line) { return Wrapped(line, "-----BEGIN PGP "); }
bool ArmorEnd(const std::string& line) { return Wrapped(line, "-----END PGP "); }

bool BlankLine(const std::string& line) { return Trim(line).empty(); }

std::string VersionLine(bool clearSigned) {
  std::string chosen = TrimLeft(St().Cnf[CnfSec::Global][CnfGlobal::ArmorVersion]);
  if (!Trim(chosen).empty()) return "Version: " + chosen.substr(0, 70);
  if (clearSigned) return "Version: N/A";
  // Draws 4 to 6 fall to the default, so N/A takes three of the six values and each named version
  // one.
  switch (RandomBelow(6) + 1) {
    case 1: return "Version: 2.6.2";
    case 2: return "Version: 2.6.3";
    case 3: return "Version: 2.6.3i";
    default: return "Version: N/A";
  }
}

}  // namespace

std::string PgpDecryptFile(const std::string& inputPath, const std::string& passphrase,
                           std::int32_t& errorCode, std::string& signatureText,
                           const std::string& outputFolder) {
  errorCode = 0;
  std::error_code ec;
  // Checked before TempFileName, so that a missing input leaves no reserved file behind.
  if (inputPath.empty() || !fs::is_regular_file(inputPath, ec)) return {};
  std::string output = TempFileName(outputFolder);
  if (output.empty()) return {};
  if (UsesPgpProgram()) return DecryptWithProgram(inputPath, output, passphrase, signatureText);
  return DecryptWithLibrary(inputPath, output, passphrase, errorCode, signatureText);
}

bool CopyArmorRewriteVersion(std::ostream& out, std::istream& in, bool rewrite) {
  LineSource src(in);
  std::string line;
  if (!rewrite) {
    while (src.Read(line)) out << line << kCrLf;
    return false;
  }
  // Only an armour that starts on the first line is rewritten; after any other text began is false
  // and the rest is copied as it stands.
  src.Read(line);
  out << line << kCrLf;
  std::string last = line;
  const bool clearSigned = line == "-----BEGIN PGP SIGNED MESSAGE-----";
  if (clearSigned) {
    // The signed part's headers go, except "Hash:", without which a signature made with any
    // hash but MD5 could no longer be checked.
    bool got = false;
    while ((got = src.Read(line)) && !BlankLine(line))
      if (line.rfind("Hash:", 0) == 0) out << line << kCrLf;
    if (got) {
      out << line << kCrLf;
      last = line;
    }
    // Ends with the signature's BEGIN line in line, so the code below treats it like the first
    // line of any other armour. When the input ends first, Read empties line and began is false.
    while (got && line != "-----BEGIN PGP SIGNATURE-----" && src.Read(line)) {
      out << line << kCrLf;
      last = line;
    }
  }
  const bool began = ArmorBegin(line);
  if (began && !src.AtEnd()) {
    src.Read(line);
    // The header block: every line dropped, one Version line of ours in its place. GnuPG
    // writes no Version line at all, so ours is written whether or not one was there: every
    // armour leaves with the same kind of header, whichever back end made it.
    while (!src.AtEnd() && (BlankLine(line) || line.find(':') != std::string::npos)) src.Read(line);
    // For a block of "Comment: a", an empty line and "abcd", the loop drops the first two and
    // stops on "abcd", which has no colon. That line has already been read, so it must be written
    // here or it would be lost.
    out << VersionLine(clearSigned) << kCrLf << kCrLf << line << kCrLf;
    last = line;
  }
  while (src.Read(line)) {
    out << line << kCrLf;
    last = line;
  }
  // Tests last, not line, since the failed Read that ends the loop has emptied line. A blank line
  // after the END line makes this false.
  return began && ArmorEnd(last);
}

std::string TestPassphrase(const std::string& key, const std::string& passphrase) {
  std::string message;
  std::string test = TempFileName("");
  if (test.empty()) return Lang(LangId::UnableEncryptTestMessageKey);
  {
    // The inner block closes the file, and so flushes it, before PgpEncryptFile reads it.
    std::ofstream f(test, std::ios::binary | std::ios::trunc);
    f << "PGP Test Message" << kCrLf;
  }
  std::string err, signer;
  // Mode 1 with an empty signer only encrypts, so the passphrase under test is first used by the
  // decryption.
  std::string encrypted = PgpEncryptFile(test, key, 1, err, signer, "", 0, 0);
  std::string decrypted;
  if (encrypted.empty()) {
    message = Lang(LangId::UnableEncryptTestMessageKey) + kCrLf + err;
  } else {
    std::int32_t code = 0;
    std::string signature;
    decrypted = PgpDecryptFile(encrypted, passphrase, code, signature);
    if (decrypted.empty()) message = Lang(LangId::UnableDecryptTestMessage) + kCrLf + err;
  }
  // Remove skips an empty path, so these three lines serve the failed runs as well.
  Remove(test);
  Remove(encrypted);
  Remove(decrypted);
  return message;
}

}  // namespace zvl
