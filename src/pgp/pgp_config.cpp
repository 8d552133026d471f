#include "pgp/pgp_config.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <vector>

#include "core/message_box.h"
#include "core/state.h"
#include "core/util.h"
#include "pgp/mix_text.h"

namespace zvl {

namespace {

std::string WithoutBlanks(const std::string& s) { return ReplaceAll(s, " ", ""); }

// The entry name of a "name = value" line: before the first "=", then before the first blank.
std::string KeyOf(const std::string& line) {
  return Lower(LeftOf(LeftOf(TrimLeft(line), "="), " "));
}

struct Replacement {
  const char* key;
  const char* line;
};

// The lines the program needs, in the order they are appended when missing.
constexpr Replacement kWanted[] = {{"armorlines", "Armorlines = 0"},
                                   {"myname", "MyName = YouForgotToSpecifySignID"},
                                   {"encrypttoself", "EncryptToSelf = OFF"}};

// False only when the file has an Armorlines entry, every Armorlines entry is 0 and every
// EncryptToSelf entry is OFF. MyName and every other line do not count.
bool NeedsRewrite(const std::vector<std::string>& lines) {
  bool armorFound = false, change = false;
  for (const auto& line : lines) {
    if (line.find('=') == std::string::npos) continue;
    std::string key = KeyOf(line);
    if (key == "armorlines") {
      armorFound = true;
      if (Lower(WithoutBlanks(line)) != "armorlines=0") change = true;
    } else if (key == "encrypttoself") {
      if (Lower(WithoutBlanks(line)).find("=off") == std::string::npos) change = true;
    }
  }
  return change || !armorFound;
}

std::vector<std::string> Rewritten(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  bool written[3] = {false, false, false};
  for (const auto& line : lines) {
    std::string key = KeyOf(line);
    auto it = std::find_if(std::begin(kWanted), std::end(kWanted),
                           [&](const Replacement& r) { return key == r.key; });
    if (it == std::end(kWanted)) {
      out.push_back(line);
      continue;
    }
    std::size_t k = static_cast<std::size_t>(it - std::begin(kWanted));
    out.push_back(written[k] ? "" : it->line);
    written[k] = true;
  }
  for (std::size_t k = 0; k < 3; ++k)
    if (!written[k]) out.push_back(kWanted[k].line);
  return out;
}

}  // namespace

std::string WritePgpConfig(const std::string& pgpFolder) {
  auto& s = St();
  const std::filesystem::path path = pgpFolder + "/config.txt";
  TextLines text;
  std::string error;
  if (!ReadTextLines(path, text, error))
    return s.LangText[LangId::PgpConfigurationFileNotUpdated] + "\r\n" + error + "\r\n";
  if (!NeedsRewrite(text.lines)) return "";
  int answer = s.ui ? MsgBox(s.LangText[LangId::PgpConfigurationFileLacksSettings],
                             mb::YesNo | mb::DefaultButton1, s.LangText[LangId::ProgramName])
                    : mb::No;
  if (answer != mb::Yes) return s.LangText[LangId::PgpConfigurationFileNotUpdated] + "\r\n";
  text.lines = Rewritten(text.lines);
  if (!WriteTextLines(path, text, error))
    return s.LangText[LangId::PgpConfigurationFileNotUpdated] + "\r\n" + error + "\r\n";
  return "";
}

}  // namespace zvl
