#include "core/language.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <map>

#include "core/message_box.h"
#include "core/section_format.h"
#include "core/state.h"
#include "core/util_text.h"
#include "platform/files.h"
#include "platform/ui.h"

namespace zvl {

namespace {

constexpr char kMissing[] = "Language File Missing";
constexpr char kInvalid[] = "Invalid language file.";
constexpr char kIncomplete[] = "Language File Incomplete";
constexpr char kReadFailure[] = "An error occured reading the language file:";
// Far above any text number in use; it only keeps a damaged "---TOP" from asking for memory
// without end.
constexpr double kMaxTop = 100000;

using Table = std::map<int, std::string>;

struct LoadFailure {
  std::string error;
  std::string description;
};

void MakeTable(Table& t, int top) {
  t.clear();
  for (int i = 0; i <= top; ++i) t[i] = std::string();
}

int TopOf(const Table& t) { return t.empty() ? -1 : t.rbegin()->first; }

// A code names a file beside the program only; anything that could reach elsewhere or match
// several files is no code.
bool UsableCode(const std::string& code) {
  return !code.empty() && code.find_first_of("/\\*?") == std::string::npos && code != "." &&
         code != "..";
}

// The file for a code in the program folder, found without regard to case; empty when none.
std::filesystem::path FindLanguageFile(const std::string& code) {
  if (!UsableCode(code)) return {};
  std::string name = LanguageFileName(code);
  auto found = ListMatching(St().AppDir, name);
  for (const auto& p : found)
    if (p.filename() == name) return p;
  return found.empty() ? std::filesystem::path() : found.front();
}

// The message section after its "---0" marker. False with `fail` set on an error.
bool ReadMessages(LineReader& in, Table& t, LoadFailure& fail) {
  std::string line;
  if (!in.ReadLine(line)) return fail = {kIncomplete, ""}, false;
  t[0] = line;
  int top = TopOf(t);
  for (;;) {
    if (!in.ReadLine(line)) return fail = {kIncomplete, ""}, false;
    std::string marker = Trim(line);
    if (marker == "---END") return true;
    if (marker.empty()) continue;
    double n = std::floor(SafeVal(line.size() > 3 ? line.substr(3) : std::string()));
    if (n < 0 || n > top) {
      fail = {kReadFailure, "text number " + line.substr(std::min<std::size_t>(3, line.size())) +
                                " is outside the table (0 to " + std::to_string(top) + ")"};
      return false;
    }
    if (!in.ReadLine(line)) return fail = {kIncomplete, ""}, false;
    t[static_cast<int>(n)] = line;
  }
}

bool ReadLanguage(LineReader& in, bool english, Table& t, LoadFailure& fail) {
  std::string line;
  if (!in.ReadLine(line) || line != kLangFileMarker) return fail = {kInvalid, ""}, false;
  bool haveMessages = false;
  // A table size takes effect when the messages begin or the file ends, so that many "---TOP"
  // lines make the table once.
  int top = -1;
  while (in.ReadLine(line)) {
    if (line == "---VER") {
      std::string v;
      in.ReadLine(v);
      if (Trim(v) != kLangVersion) {
        fail = {std::string("Wrong version language file.  This version of Zorvel requires "
                            "language file version ") +
                    kLangVersion,
                ""};
        return false;
      }
    } else if (line == "---TOP") {
      std::string v;
      in.ReadLine(v);
      double n = std::floor(SafeVal(v));
      if (n < 0 || n > kMaxTop)
        return fail = {kReadFailure, "the table size " + Trim(v) + " is out of range"}, false;
      top = static_cast<int>(n);
    } else if (line == "---0") {
      if (top >= 0) MakeTable(t, top);
      top = -1;
      if (!ReadMessages(in, t, fail)) return false;
      haveMessages = true;
      if (english) break;
    } else if (line == "---LABELS" && !english) {
      while (in.ReadLine(line) && Trim(line) != "---END") {
      }
    }
  }
  // A file without its texts is no language file, whatever else it holds.
  if (!haveMessages) return fail = {kInvalid, ""}, false;
  if (top >= 0) MakeTable(t, top);
  return true;
}

}  // namespace

std::string LanguageFileName(const std::string& code) { return "ZVLL-" + code + ".DAT"; }

void InitBuiltInLanguageTexts() {
  auto& t = St().LangText;
  MakeTable(t, 26);
  t[26] = "Unable to create or access directory";
  t[4] = "Error";
}

std::string Lang(int n) {
  const auto& t = St().LangText;
  auto it = t.find(n);
  return it == t.end() ? std::string() : it->second;
}

LanguageLoadResult LoadLanguageFile() {
  State& s = St();
  LanguageLoadResult result;
  std::string code = s.PData[PD::LanguageCode];
  std::filesystem::path path = FindLanguageFile(code);
  if (path.empty()) {
    code = "en";
    s.PData[PD::LanguageCode] = code;
    path = FindLanguageFile(code);
  }
  result.path = path.empty() ? s.AppDir / LanguageFileName(code) : path;
  LoadFailure fail;
  std::string bytes;
  Table table = s.LangText;
  if (path.empty()) {
    fail = {kMissing, ""};
  } else if (!ReadFileBytes(path, bytes)) {
    fail = {kReadFailure, std::strerror(errno)};
  } else {
    LineReader in(std::move(bytes));
    if (ReadLanguage(in, code == "en", table, fail)) {
      s.LangText = std::move(table);
      result.ok = true;
      return result;
    }
  }
  result.error = fail.error;
  MsgBox(fail.error + "\r" + result.path.string() + "\r\r" + fail.description,
         mb::OKOnly | mb::Critical, "Language File Error");
  return result;
}

}  // namespace zvl
