#include "core/win_services.h"

#include <fnmatch.h>
#include <sys/stat.h>

#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>

#include "core/state.h"
#include "core/util_file.h"
#include "core/util_text.h"

namespace zvl {

namespace fs = std::filesystem;

double GetTimeZoneOffset() {
  std::time_t t = std::chrono::system_clock::to_time_t(St().clock->Now());
  std::tm local{};
  if (!localtime_r(&t, &local)) return 0;
  return std::round(local.tm_gmtoff / 60.0) / 1440.0;
}

namespace {

std::string Env(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::string(v) : fallback;
}

std::string Home() { return Env("HOME", "/"); }

std::vector<std::string> SplitColons(const std::string& s) {
  std::vector<std::string> out;
  std::size_t from = 0;
  for (;;) {
    auto c = s.find(':', from);
    std::string part = s.substr(from, c == std::string::npos ? std::string::npos : c - from);
    if (!part.empty()) out.push_back(part);
    if (c == std::string::npos) break;
    from = c + 1;
  }
  return out;
}

// The data folders in order of precedence: the user's own first.
std::vector<fs::path> DataDirs() {
  std::vector<fs::path> out{Env("XDG_DATA_HOME", Home() + "/.local/share")};
  for (auto& d : SplitColons(Env("XDG_DATA_DIRS", "/usr/local/share:/usr/share"))) out.push_back(d);
  return out;
}

std::vector<fs::path> ConfigDirs() {
  std::vector<fs::path> out{Env("XDG_CONFIG_HOME", Home() + "/.config")};
  for (auto& d : SplitColons(Env("XDG_CONFIG_DIRS", "/etc/xdg"))) out.push_back(d);
  return out;
}

using IniFile = std::map<std::string, std::map<std::string, std::string>>;

IniFile ReadIni(const fs::path& path) {
  IniFile ini;
  std::ifstream in(path);
  std::string line, section;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      section = line.substr(1, line.find(']') - 1);
      continue;
    }
    auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    while (!key.empty() && key.back() == ' ') key.pop_back();
    while (!value.empty() && value.front() == ' ') value.erase(value.begin());
    ini[section].emplace(key, value);  // the first of repeated keys counts
  }
  return ini;
}

std::vector<std::string> SplitSemicolons(const std::string& s) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : s) {
    if (c == ';') {
      if (!cur.empty()) out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}

// The desktop file of an id, searched in the data folders; empty when none is installed.
fs::path FindDesktopFile(const std::string& id) {
  if (id.empty() || id.find('/') != std::string::npos) return {};
  std::error_code ec;
  for (const auto& d : DataDirs()) {
    fs::path p = d / "applications" / id;
    if (fs::is_regular_file(p, ec)) return p;
  }
  return {};
}

// The [Desktop Entry] group of an installed, not hidden desktop file with an Exec line.
bool ReadDesktopEntry(const std::string& id, std::map<std::string, std::string>& entry) {
  fs::path p = FindDesktopFile(id);
  if (p.empty()) return false;
  IniFile ini = ReadIni(p);
  auto it = ini.find("Desktop Entry");
  if (it == ini.end()) return false;
  entry = it->second;
  if (Lower(entry["Hidden"]) == "true") return false;
  return !entry["Exec"].empty();
}

// The key file format's escapes of a string value.
std::string UnescapeValue(const std::string& v) {
  std::string out;
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (v[i] != '\\' || i + 1 == v.size()) {
      out += v[i];
      continue;
    }
    char c = v[++i];
    if (c == 's') out += ' ';
    else if (c == 'n') out += '\n';
    else if (c == 't') out += '\t';
    else if (c == 'r') out += '\r';
    else if (c == '\\') out += '\\';
    else out += std::string{'\\', c};  // left for the Exec line's own quoting rules
  }
  return out;
}

// Splits an Exec value into words; `quoted` tells which words came in double quotes.
std::vector<std::pair<std::string, bool>> SplitExec(const std::string& exec) {
  std::vector<std::pair<std::string, bool>> out;
  std::string cur;
  bool inWord = false, inQuotes = false, quoted = false;
  for (std::size_t i = 0; i < exec.size(); ++i) {
    char c = exec[i];
    if (inQuotes) {
      if (c == '\\' && i + 1 < exec.size()) cur += exec[++i];
      else if (c == '"') inQuotes = false;
      else cur += c;
    } else if (c == '"') {
      inQuotes = inWord = quoted = true;
    } else if (c == ' ' || c == '\t') {
      if (inWord) out.emplace_back(cur, quoted);
      cur.clear();
      inWord = quoted = false;
    } else {
      cur += c;
      inWord = true;
    }
  }
  if (inWord) out.emplace_back(cur, quoted);
  return out;
}

}  // namespace

std::vector<std::string> ExpandDesktopExec(const std::string& exec, const std::string& file) {
  std::vector<std::string> argv;
  bool placed = false;
  for (auto& [word, quoted] : SplitExec(UnescapeValue(exec))) {
    if (quoted) {  // field codes are not expanded inside quotes
      argv.push_back(word);
      continue;
    }
    static const std::string fileCodes = "fFuU";
    if (word.size() == 2 && word[0] == '%' && fileCodes.find(word[1]) != std::string::npos) {
      if (!placed) argv.push_back(file);
      placed = true;
      continue;
    }
    std::string out;
    for (std::size_t i = 0; i < word.size(); ++i) {
      if (word[i] != '%' || i + 1 == word.size()) {
        out += word[i];
        continue;
      }
      char code = word[++i];
      if (code == '%') out += '%';
      else if (fileCodes.find(code) != std::string::npos && !placed) out += file, placed = true;
      // %i, %c, %k and the deprecated codes carry nothing we need: dropped.
    }
    if (!out.empty()) argv.push_back(out);
  }
  if (argv.empty()) return {};
  if (!placed) argv.push_back(file);
  return argv;
}

std::string MimeTypeOfName(const std::string& fileName) {
  if (fileName.empty()) return {};
  std::string best;
  int bestWeight = -1;
  std::size_t bestLength = 0;
  std::string lowerName = Lower(fileName);
  for (const auto& d : DataDirs()) {
    std::ifstream in(d / "mime" / "globs2");
    std::string line;
    while (std::getline(in, line)) {
      if (line.empty() || line[0] == '#') continue;
      auto a = line.find(':');
      auto b = line.find(':', a + 1);
      if (a == std::string::npos || b == std::string::npos) continue;
      auto c = line.find(':', b + 1);
      int weight = static_cast<int>(SafeVal(line.substr(0, a)));
      std::string type = line.substr(a + 1, b - a - 1);
      std::string glob = line.substr(b + 1, c == std::string::npos ? std::string::npos : c - b - 1);
      bool caseSensitive = c != std::string::npos && line.find("cs", c) != std::string::npos;
      if (type == "__NOGLOBS__") continue;
      const std::string& name = caseSensitive ? fileName : lowerName;
      std::string pattern = caseSensitive ? glob : Lower(glob);
      if (fnmatch(pattern.c_str(), name.c_str(), 0) != 0) continue;
      if (weight > bestWeight || (weight == bestWeight && glob.size() > bestLength)) {
        best = type;
        bestWeight = weight;
        bestLength = glob.size();
      }
    }
    if (!best.empty()) break;  // the user's own database overrides the system's
  }
  return best;
}

std::string DefaultApplicationFor(const std::string& mimeType) {
  if (mimeType.empty()) return {};
  std::map<std::string, std::string> entry;
  auto firstInstalled = [&](const std::string& list) -> std::string {
    for (const auto& id : SplitSemicolons(list))
      if (ReadDesktopEntry(id, entry)) return id;
    return {};
  };
  // The mimeapps.list files in their order of precedence, then the older defaults.list.
  std::vector<fs::path> lists;
  for (const auto& d : ConfigDirs()) lists.push_back(d / "mimeapps.list");
  for (const auto& d : DataDirs()) lists.push_back(d / "applications" / "mimeapps.list");
  for (const auto& d : DataDirs()) lists.push_back(d / "applications" / "defaults.list");
  for (const auto& p : lists) {
    IniFile ini = ReadIni(p);
    auto it = ini.find("Default Applications");
    if (it == ini.end()) continue;
    auto v = it->second.find(mimeType);
    if (v == it->second.end()) continue;
    std::string id = firstInstalled(v->second);
    if (!id.empty()) return id;
  }
  // No default set: the first installed application that says it handles the type.
  for (const auto& d : DataDirs()) {
    IniFile ini = ReadIni(d / "applications" / "mimeinfo.cache");
    auto it = ini.find("MIME Cache");
    if (it == ini.end()) continue;
    auto v = it->second.find(mimeType);
    if (v == it->second.end()) continue;
    std::string id = firstInstalled(v->second);
    if (!id.empty()) return id;
  }
  return {};
}

std::vector<std::string> GetAssociatedProgram(const std::string& file) {
  try {
    std::string type = MimeTypeOfName(SplitPath(file, 1));
    // A name of no known type goes to the handler of arbitrary data, the desktop's choice
    // for files of no registered type.
    std::string id = DefaultApplicationFor(type.empty() ? "application/octet-stream" : type);
    std::map<std::string, std::string> entry;
    if (id.empty() || !ReadDesktopEntry(id, entry)) return {};
    auto argv = ExpandDesktopExec(entry["Exec"], file);
    // A program that needs a terminal gets the desktop's terminal around it.
    if (!argv.empty() && Lower(entry["Terminal"]) == "true")
      argv.insert(argv.begin(), {"x-terminal-emulator", "-e"});
    return argv;
  } catch (...) {
    return {};
  }
}

namespace {

const char kShellFolders[] =
    "software\\microsoft\\windows\\currentversion\\explorer\\shell folders";

// A shell folder of the user's own under the data folder, made on first use (mode 0700).
long ShellFolder(const std::string& name, RegValue& value) {
  const fs::path& data = St().DataDir;
  if (data.empty()) return kRegNotFound;
  fs::path p = data / name;
  std::error_code ec;
  if (!fs::is_directory(p, ec) && ::mkdir(p.c_str(), 0700) != 0) return kRegNotFound;
  value = p.string();
  return 0;
}

// The classes root: ".ext" names a file type (its MIME type), and "<type>\shell\open\command"
// the command of its default application, with "%1" where the file goes.
long ClassesRootValue(const std::string& subKey, const std::string& valueName, RegValue& value) {
  if (!valueName.empty()) return kRegNotFound;
  if (!subKey.empty() && subKey[0] == '.') {
    std::string type = MimeTypeOfName("x" + subKey);
    if (type.empty()) return kRegNotFound;
    value = type;
    return 0;
  }
  std::string lower = Lower(subKey);
  std::string type;
  const std::string open = "\\shell\\open\\command";
  if (lower == "unknown\\shell\\openas\\command") type = "application/octet-stream";
  else if (lower.size() > open.size() &&
           lower.compare(lower.size() - open.size(), open.size(), open) == 0)
    type = subKey.substr(0, subKey.size() - open.size());
  std::map<std::string, std::string> entry;
  std::string id = DefaultApplicationFor(type);
  if (id.empty() || !ReadDesktopEntry(id, entry)) return kRegNotFound;
  value = CommandLineText(ExpandDesktopExec(entry["Exec"], "%1"));
  return 0;
}

}  // namespace

long RegReadValue(const RegKey& key, const std::string& valueName, RegValue& value) {
  try {
    if (key.hive == hive::CurrentUser && Lower(key.subKey) == kShellFolders) {
      std::string v = Lower(valueName);
      if (v == "sendto") return ShellFolder("SendTo", value);
      if (v == "start menu") return ShellFolder("Start Menu", value);
      return kRegNotFound;
    }
    if (key.hive == hive::ClassesRoot) return ClassesRootValue(key.subKey, valueName, value);
    return kRegNotFound;
  } catch (...) {
    return kRegNotFound;
  }
}

std::string RegGetString(const std::string& subKey, const std::string& valueName, long& hive) {
  if (hive == 0) hive = hive::ClassesRoot;
  RegValue value;
  if (RegReadValue(RegKey{hive, subKey}, valueName, value) != 0) return {};
  if (auto* s = std::get_if<std::string>(&value)) return *s;
  if (auto* n = std::get_if<long>(&value)) return std::to_string(*n);
  return {};
}

std::string RegGetString(const std::string& subKey, const std::string& valueName,
                         const long& hive) {
  long h = hive;
  return RegGetString(subKey, valueName, h);
}

std::vector<std::string> TextViewerCommand(const std::string& path) {
  // The handler of a plain ".txt" name, with the name's place taken by the path.
  static const char kPlaceholder[] = "test1111.txt";
  std::vector<std::string> argv = GetAssociatedProgram(kPlaceholder);
  for (auto& arg : argv) arg = ReplaceAll(arg, kPlaceholder, path);
  if (argv.empty()) argv = {"xdg-open", path};
  return argv;
}

std::vector<std::string> TextEditorCommand(const std::string& path) {
  std::vector<std::string> argv;
  for (const char* name : {"VISUAL", "EDITOR"}) {
    const std::string value = Env(name, "");
    std::size_t pos = 0;
    while (pos < value.size()) {
      const std::size_t start = value.find_first_not_of(" \t", pos);
      if (start == std::string::npos) break;
      const std::size_t end = value.find_first_of(" \t", start);
      argv.push_back(value.substr(start, end == std::string::npos ? end : end - start));
      pos = end == std::string::npos ? value.size() : end;
    }
    if (!argv.empty()) break;
  }
  if (argv.empty()) argv.push_back("xdg-open");
  argv.push_back(path);
  return argv;
}

std::string CommandLineText(const std::vector<std::string>& argv) {
  std::string out;
  for (const auto& a : argv) {
    if (!out.empty()) out += ' ';
    bool plain = !a.empty() && a.find_first_not_of(
                                   "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                   "0123456789%+,-./:=@_") == std::string::npos;
    out += plain ? a : "'" + ReplaceAll(a, "'", "'\\''") + "'";
  }
  return out;
}

}  // namespace zvl
