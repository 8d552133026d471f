#include "pgp/mix_setup_check.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "core/dos_runner.h"
#include "core/language.h"
#include "core/shell_quote.h"
#include "core/state.h"
#include "core/text_basics.h"
#include "core/timed_msgbox.h"
#include "core/util.h"
#include "core/window_commands.h"
#include "pgp/mix_keys.h"
#include "pgp/mix_list.h"
#include "pgp/mix_text.h"
#include "pgp/remailer_directory.h"
#include "pgp/remailer_key_check.h"

namespace zvl {

namespace {

constexpr std::size_t kLastListIndex = 300;

bool Exists(const std::string& path) { return !SafeDir(path).empty(); }

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The key of a configuration line: its first word, upper-cased.
std::string ConfigKey(const std::string& line) {
  std::string text = TrimLeft(line);
  return Upper(text.substr(0, text.find(' ')));
}

// The file a path names as it is on disk: files the user made are found without regard to
// the case of their names, so the one found is the one read and rewritten.
std::string FoundPath(const std::string& path) {
  std::string name = SafeDir(path);
  return name.empty() ? path : SplitPath(path, 0) + name;
}

TextLines ReadOrThrow(const std::string& path) {
  TextLines text;
  std::string error;
  if (!ReadTextLines(FoundPath(path), text, error)) throw std::runtime_error(error);
  return text;
}

// Runs the client's "-X" in the program folder. MIXPATH names the configuration folder, so
// the seed lands there whatever the environment of this program says.
void MakeSeed(const std::string& programFolder, const std::string& configFolder) {
  std::string command = "MIXPATH=" + ShellQuote(configFolder) + " ./" + kMixClientName + " -X";
  int style = dos::Visible;
  std::string output = "NUL";
  RunDosCommand(command, style, output, "", programFolder, dos::WaitJob);
}

// Whether the key ring holds the block of a key id: its begin marker line followed by a line
// that is exactly the key id.
bool KeyRingHolds(const std::vector<std::string>& ring, const std::string& keyId) {
  for (std::size_t i = 0; i + 1 < ring.size(); ++i)
    if (ring[i] == kMixKeyBegin && ring[i + 1] == keyId) return true;
  return false;
}

void AddCapabilityLine(const std::string& line) {
  auto& list = St().RString;
  for (std::size_t i = 0; i <= kLastListIndex; ++i) {
    if (list[i].empty()) {
      list[i] = line;
      return;
    }
  }
}

// Goes through the list: adds capability lines for remailers RString does not know and
// returns the list lines (trimmed, CR LF-ended) whose key the key ring lacks.
std::string ScanList(const std::string& listPath, const std::string& ringPath) {
  const std::vector<std::string> ring = ReadOrThrow(ringPath).lines;
  std::string missing;
  for (const std::string& line : ReadOrThrow(listPath).lines) {
    if (Trim(line).empty()) continue;
    MixListEntry entry;
    ParseMixListLine(line, entry);
    std::string search = entry.name;
    RemailerInfo info;
    FindRemailer(search, rk::Any, info);
    if (info.listLine.empty() && entry.address.find('@') != std::string::npos)
      AddCapabilityLine(MixCapabilityLine(entry.name, entry.address, entry.flags));
    if (!KeyRingHolds(ring, entry.keyId)) missing += Trim(line) + kCrLf;
  }
  return missing;
}

// The box about missing keys; true when the user asked for them to be fetched.
bool AskAboutMissingKeys(const std::string& missing, bool& warned) {
  int check = 0;
  bool answered = false;
  int button = TimedMsgBox(Lang(LangId::NoMixmasterKeysForRemailers) + "\r\r" + missing, 0,
                           Lang(LangId::MissingRemailerKeys), 0, 1, 0, "&OK",
                           CanOfferGetKeys() ? "Get &Keys" : "", "", "", check, answered);
  if (button == 2) return true;
  warned = true;
  return false;
}

void MaintainConfigFile(const std::string& configFolder, std::string& problems) {
  const std::string path = configFolder + "/" + kMixConfigName;
  if (!Exists(path)) {
    problems += Lang(LangId::NotFound) + ": " + path + kCrLf;
    return;
  }
  TextLines text = ReadOrThrow(path);
  text.lines = RewriteMixConfig(text.lines);
  std::string error;
  if (!WriteTextLines(FoundPath(path), text, error)) throw std::runtime_error(error);
}

}  // namespace

std::string MixCapabilityLine(const std::string& name, const std::string& address,
                              const std::string& flags) {
  std::string words = "mix";
  if (flags.find('N') != std::string::npos) words += " post";
  if (flags.find('M') != std::string::npos) words += " middle";
  return "$remailer{\"" + name + "\"} = \"<" + address + "> " + words + "\";";
}

std::vector<std::string> MixConfigLines() {
  const auto& cnf = St().Cnf[CnfSec::Remailers];
  return {"MINREL " + cnf[CnfRemailers::MixMinReliability],
          "MAXLAT " + cnf[CnfRemailers::MixMaxLatency],
          "DISTANCE " + cnf[CnfRemailers::MixDistance],
          "REMAILERLIST " + cnf[CnfRemailers::MixListFile],
          "PUBRING " + cnf[CnfRemailers::MixKeyRingFile],
          "RELLIST " + cnf[CnfRemailers::MixStatsFile],
          "VERBOSE 1",
          "ERRSTDOUT 1"};
}

std::vector<std::string> RewriteMixConfig(const std::vector<std::string>& lines) {
  const std::vector<std::string> kept = MixConfigLines();
  std::vector<bool> written(kept.size(), false);
  std::vector<std::string> out;
  for (const std::string& line : lines) {
    std::string key = ConfigKey(line);
    auto it = std::find_if(kept.begin(), kept.end(),
                           [&](const std::string& k) { return ConfigKey(k) == key; });
    if (key.empty() || it == kept.end()) {
      out.push_back(line);
      continue;
    }
    std::size_t n = static_cast<std::size_t>(it - kept.begin());
    out.push_back(written[n] ? std::string() : kept[n]);
    written[n] = true;
  }
  for (std::size_t n = 0; n < kept.size(); ++n)
    if (!written[n]) out.push_back(kept[n]);
  return out;
}

std::string CheckMixmasterSetup(bool& warned) {
  const auto& cnf = St().Cnf[CnfSec::Remailers];
  const std::string programFolder = cnf[CnfRemailers::MixFolder];
  const std::string configFolder = MixConfigFolder();
  std::string problems;

  const std::string client = programFolder + "/" + kMixClientName;
  if (!Exists(client)) problems += Lang(LangId::NotFound) + ": " + client + kCrLf;
  const std::string seed = configFolder + "/" + kMixSeedName;
  if (!Exists(seed)) {
    MakeSeed(programFolder, configFolder);
    if (!Exists(seed)) problems += Lang(LangId::MixmasterNoRandomSeed) + kCrLf;
  }

  for (;;) {
    warned = false;
    const std::string listPath = MixListPath().string();
    const std::string ringPath = MixKeyRingPath().string();
    if (!Exists(listPath)) problems += Lang(LangId::NotFound) + ": " + listPath + kCrLf;
    if (!Exists(ringPath)) problems += Lang(LangId::NotFound) + ": " + ringPath + kCrLf;
    // A new user's Mixmaster folder has neither yet: say where they come from.
    if (!Exists(listPath) || !Exists(ringPath)) problems += Lang(LangId::MixFilesHint) + kCrLf;
    if (!problems.empty()) return problems;

    std::string missing = ScanList(listPath, ringPath);
    if (missing.empty() || !AskAboutMissingKeys(missing, warned)) break;
    RunWebCommand(3, "", "");
  }

  if (SafeVal(cnf[CnfRemailers::AutoMaintainMixConfig]) == 1)
    MaintainConfigFile(configFolder, problems);
  return problems;
}

}  // namespace zvl
