#include "pgp/pgp_encrypt.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "core/address_helpers.h"
#include "core/dos_runner.h"
#include "core/language.h"
#include "core/program_clock.h"
#include "core/shell_quote.h"
#include "core/state.h"
#include "core/text_basics.h"
#include "core/util.h"
#include "core/util_text.h"
#include "pgp/key_lookup.h"
#include "pgp/spgp.h"

namespace zvl {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxLibraryPassphrase = 255;

// Overwrites our copies of secrets however the call ends.
struct SecretWiper {
  std::vector<std::string*> secrets;
  ~SecretWiper() {
    for (auto* s : secrets) std::fill(s->begin(), s->end(), '@');
  }
};

bool FileExists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::exists(path, ec);
}

bool StartsWith0x(const std::string& word, bool anyCase) {
  if (word.size() < 2 || word[0] != '0') return false;
  return word[1] == 'x' || (anyCase && word[1] == 'X');
}

// Blank after trimming, tested in place: a trimmed copy of a passphrase would be one more
// copy left in freed memory.
bool Blank(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

bool OneWord(const std::string& text) {
  return !text.empty() && text.find(' ') == std::string::npos;
}

// The key id of a library key lookup's answer ("0x...   \"user id\""); empty when none.
std::string LibraryKeyId(const std::string& user, bool forEncryption) {
  std::string info;
  std::string answer = FindKeyId(user, forEncryption, info);
  std::string id = LeftOf(answer, "   ");
  return !answer.empty() && StartsWith0x(id, false) ? id : std::string();
}

// The key id of a key listing line ("pub  1024/ABCD1234 ..."); empty when none.
std::string ListingKeyId(const std::string& user) {
  std::string info;
  std::string answer = FindKeyId(user, false, info);
  auto slash = answer.find('/');
  if (answer.empty() || slash == std::string::npos) return {};
  std::string id = LeftOf(answer.substr(slash + 1), " ");
  if (id.size() != 8 || id.find('/') != std::string::npos) return {};
  return "0x" + id;
}

// The library's form of one key text that is not a key id: "<address>", or empty.
std::string AddressForm(const std::string& text) {
  std::string address = ExtractAddress(text);
  return address.empty() ? std::string() : "<" + address + ">";
}

// The recipients as the library takes them (comma-separated key ids and "<address>"es).
// False when they cannot be used.
bool LibraryRecipients(std::string& recipients) {
  recipients = Trim(recipients);
  if (recipients.empty()) return true;
  if (OneWord(recipients)) {
    if (!StartsWith0x(recipients, true)) {
      std::string id = LibraryKeyId(recipients, true);
      if (!id.empty()) recipients = id;
    }
    if (!StartsWith0x(recipients, false)) recipients = AddressForm(recipients);
    return !recipients.empty();
  }
  std::vector<std::string> words = SplitWords(recipients);
  std::string joined;
  if (StartsWith0x(recipients, false)) {
    for (const auto& w : words) joined += (joined.empty() ? "" : ",") + w;
    recipients = joined;
    return true;
  }
  // Several recipients: each address goes to its own key; the other words are the name
  // parts of a user id ("Bob Smith <bob@x.org>") and name no key of their own.
  for (const auto& w : words) {
    std::string entry;
    if (StartsWith0x(w, true)) {
      entry = w;
    } else if (w.find('@') != std::string::npos) {
      std::string address = ExtractAddress(w);
      if (address.empty()) continue;
      entry = LibraryKeyId(address, true);
      if (entry.empty()) entry = "<" + address + ">";
    } else {
      continue;
    }
    joined += (joined.empty() ? "" : ",") + entry;
  }
  recipients = joined;
  return !recipients.empty();
}

bool LibrarySigner(std::string& signer) {
  if (signer.empty()) return true;
  if (OneWord(signer) && !StartsWith0x(signer, true)) {
    std::string id = LibraryKeyId(signer, false);
    if (!id.empty()) signer = id;
  }
  if (!StartsWith0x(signer, false)) signer = AddressForm(signer);
  return !signer.empty();
}

bool StampWanted(const std::string& signer) {
  return SafeVal(St().Cnf[CnfSec::Books][CnfBooks::HideStamp]) == 1 && !signer.empty();
}

std::string LibraryMessage(std::int32_t code) {
  if (code == kSpgpBadPassphrase) return Lang(LangId::BadPassphrase);
  std::vector<char> buf(256, '\0');
  spgpgeterrorstring(code, buf.data(), static_cast<std::int32_t>(buf.size()));
  return std::string(buf.data());
}

std::string EncryptWithLibrary(const std::string& input, const std::string& output,
                               std::string& keys, int mode, std::string& errText,
                               std::string& signer, const std::string& passphrase, bool clearSign,
                               bool binary) {
  if (Blank(keys) && signer.empty()) return {};
  const std::int32_t armor = binary ? 0 : 1;
  if (mode == 0) {
    std::string conventional = keys.substr(0, kMaxLibraryPassphrase);
    SecretWiper wipe{{&conventional}};
    spgpencodefile(input.c_str(), output.c_str(), 0, 0, 1, 1, 1, armor, armor, 0, "", "", "",
                   conventional.c_str(), "");
  } else {
    std::string recipients = keys;
    SecretWiper wipe{{&recipients}};
    bool usable = LibraryRecipients(recipients);
    usable = LibrarySigner(signer) && usable;
    if (usable) {
      const bool encrypt = !recipients.empty();
      const bool sign = !signer.empty();
      std::string signPass = passphrase == kNoPassphraseMarker ? std::string() : passphrase;
      SecretWiper wipePass{{&signPass}};
      if (StampWanted(signer)) ShiftClockForPgpStamp(true);
      std::int32_t r = spgpencodefile(input.c_str(), output.c_str(), encrypt, sign, 1, 0, 1, armor,
                                      armor, clearSign && !encrypt && sign, recipients.c_str(),
                                      signer.c_str(), signPass.c_str(), "", "");
      ShiftClockForPgpStamp(false);
      if (r != 0) errText = LibraryMessage(r);
    }
  }
  if (FileExists(output)) return output;
  errText = Lang(LangId::PgpProducedNoOutputFile) + kCrLf + errText;
  return {};
}

// One key text of a command line: a single word that is no key id is looked up in the key
// listing; several words stay as they are, in their order. Every word is quoted for the shell.
std::string CommandLineKeys(std::string& keys) {
  keys = Trim(keys);
  if (OneWord(keys) && !StartsWith0x(keys, true)) {
    std::string id = ListingKeyId(keys);
    if (!id.empty()) keys = id;
  }
  std::string quoted;
  for (const auto& w : SplitWords(keys)) {
    // pgp would read a word starting with "-" as one of its options (-o, -k...): such a word
    // names no key and never reaches the line.
    if (w[0] == '-') continue;
    quoted += (quoted.empty() ? "" : " ") + ShellQuote(w);
  }
  return quoted;
}

}  // namespace

std::string PathArgument(const std::string& path) {
  // A relative name starting with "-" would read as an option.
  return ShellQuote(!path.empty() && path[0] == '-' ? "./" + path : path);
}

namespace {

// Room the runner needs around a command on the helper's line: the tag and letter and the
// quoted output file in the work folder.
std::size_t HelperOverhead() { return 64 + 2 * St().PData[PD::WorkFolder].size(); }

struct PgpLine {
  std::string line, display;
  int windowStyle = 0;
  std::string outputFile;  // "" asks for a new one, "NUL" for none
  int runMode = dos::Wait;
  std::string secret;  // handed to pgp through PGPPASSFD
};

void Interactive(PgpLine& l) {
  l.windowStyle = dos::Visible;
  l.outputFile = "NUL";
  l.runMode = dos::WaitJob;
}

// The line of mode 1 (recipients and/or signer), or false when there is nothing to do.
bool EncryptSignLine(const std::string& in, std::string& keys, std::string& signer,
                     const std::string& passphrase, bool binary, PgpLine& l) {
  if (Trim(keys).empty() && signer.empty()) return false;
  std::string recipients = CommandLineKeys(keys);
  std::string who = signer.empty() ? std::string() : CommandLineKeys(signer);
  const bool real = !passphrase.empty() && passphrase != kNoPassphraseMarker;
  const bool batch = real || passphrase == kNoPassphraseMarker;
  const std::string hidden = "-z\"***Passphrase***\" ";
  if (!recipients.empty() && !who.empty()) {
    std::string sw = binary ? "-se " : "-seat ";
    std::string tail = in + " " + recipients + " -u " + who;
    l.line = (batch ? "pgp +bat " : "pgp ") + sw + tail;
    l.display = batch ? "pgp +bat " + sw + hidden + tail : l.line;
  } else if (!recipients.empty()) {
    std::string sw = binary ? "-e " : "-eat ";
    l.line = l.display = "pgp +bat " + sw + in + " " + recipients;
    return true;
  } else {
    std::string sw = binary ? "+clearsig=off -s " : "+clearsig=on -sat ";
    std::string tail = in + " -u " + who;
    l.line = (batch ? "pgp +bat " : "pgp ") + sw + tail;
    l.display = batch ? "pgp +bat " + sw + hidden + tail : l.line;
  }
  if (real) l.secret = passphrase;
  if (!batch) Interactive(l);
  return true;
}

std::string EncryptWithProgram(const std::string& input, const std::string& output,
                               std::string& keys, int mode, std::string& errText,
                               std::string& signer, const std::string& passphrase, bool binary) {
  auto& st = St();
  PgpLine l;
  SecretWiper wipe{{&l.secret}};
  l.windowStyle = static_cast<int>(SafeVal(st.PData[PD::DosWindowMode]));
  std::string in = PathArgument(input);
  // Our pgp names its output after the input; only an input that already bears the output's
  // name needs the name said.
  if (output != fs::path(input).replace_extension(binary ? ".pgp" : ".asc").string())
    in += " -o " + PathArgument(output);
  if (mode == 0) {
    std::string sw = binary ? "-c " : "-cat ";
    if (Blank(keys)) {
      l.line = l.display = "pgp " + sw + in;
      Interactive(l);
    } else {
      l.line = "pgp +bat " + sw + in;
      l.display = "pgp +bat " + sw + "-z***Passphrase*** " + in;
      l.secret = keys;
    }
  } else if (!EncryptSignLine(in, keys, signer, passphrase, binary, l)) {
    return {};
  }
  if (l.line.size() + HelperOverhead() > DosLineLimit()) {
    errText = Lang(LangId::CommandLineTooLong);
    return {};
  }
  const bool stamp = mode == 1 && StampWanted(signer);
  if (stamp) ShiftClockForPgpStamp(true);
  RunDosCommand(l.line, l.windowStyle, l.outputFile, l.display, "", l.runMode,
                l.secret.empty() ? nullptr : &l.secret);
  ShiftClockForPgpStamp(false);
  std::error_code ec;
  if (FileExists(output)) {
    if (!l.outputFile.empty() && l.outputFile != "NUL") fs::remove(l.outputFile, ec);
    return output;
  }
  if (!l.outputFile.empty() && l.outputFile != "NUL") {
    KeepDosErrorFile(l.outputFile);
    ShowDosErrorWindow(l.outputFile, Lang(LangId::CommandReportedError) + "\r" + l.display);
  }
  errText = Lang(LangId::PgpProducedNoOutputFile);
  return {};
}

}  // namespace

bool UsesPgpProgram() { return SafeVal(St().PData[PD::PgpBackEnd]) == 0; }

std::string PgpOutputPath(const std::string& inputPath, bool binaryOutput) {
  const char* ext = binaryOutput ? ".pgp" : ".asc";
  fs::path out = fs::path(inputPath).replace_extension(ext);
  if (out == fs::path(inputPath)) return inputPath + ext;
  return out.string();
}

void KeepDosErrorFile(const std::string& outputFile) {
  auto& kept = St().pgp.DosErrorFile;
  std::error_code ec;
  if (!kept.empty() && kept != outputFile) fs::remove(kept, ec);
  kept = outputFile;
}

std::string PgpEncryptFile(const std::string& inputPath, std::string keysOrPassphrase, int mode,
                           std::string& errText, std::string& signer, const std::string& passphrase,
                           int clearSign, int binaryOutput) {
  SecretWiper wipe{{&keysOrPassphrase}};
  errText.clear();
  signer = Trim(signer);
  const std::string output = PgpOutputPath(inputPath, binaryOutput != 0);
  std::error_code ec;
  // The exact file, never a pattern: a name may hold "*" or "?".
  fs::remove(output, ec);
  if (FileExists(output)) {
    errText = Lang(LangId::UnableDeleteOldPgpOutput);
    return {};
  }
  if (!fs::is_regular_file(inputPath, ec)) return {};
  if (UsesPgpProgram())
    return EncryptWithProgram(inputPath, output, keysOrPassphrase, mode, errText, signer,
                              passphrase, binaryOutput != 0);
  return EncryptWithLibrary(inputPath, output, keysOrPassphrase, mode, errText, signer, passphrase,
                            clearSign != 0, binaryOutput != 0);
}

}  // namespace zvl
