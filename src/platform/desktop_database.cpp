/*
 * Answers three questions from the desktop's own files: which MIME type a file name has, which
 * installed program opens that type, and what argument list that program's Exec line gives for a
 * file. Nothing is cached, so each call reads the environment and the files anew. Folders are
 * listed with the user's own first, and a search stops at the first one that gives an answer. A
 * file that is missing or cannot be opened reads as empty, and a search without a hit gives an
 * empty result.
 */
#include "platform/desktop_database.h"

#include <fnmatch.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace zvl {

namespace fs = std::filesystem;

namespace {

std::string Lower(std::string s) {
  // The cast matters: tolower is undefined for a negative char, which a byte above 127 can be.
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string Env(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  // A variable set to the empty string counts as unset.
  return v && *v ? std::string(v) : fallback;
}

std::string Home() { return Env("HOME", "/"); }

// Empty parts are dropped, so "/a::/b" gives "/a" and "/b" and no search path relative to the
// current folder arises.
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
      // For "[Desktop Entry]" the bracket is at 14, so 13 characters are taken. Without a closing
      // bracket the rest of the line is the name.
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
  // An id is a bare file name; refusing a slash keeps the lookup directly inside the applications
  // folders.
  if (id.empty() || id.find('/') != std::string::npos) return {};
  std::error_code ec;
  for (const auto& d : DataDirs()) {
    fs::path p = d / "applications" / id;
    // The error_code form turns a missing folder into a plain "no" instead of an exception.
    if (fs::is_regular_file(p, ec)) return p;
  }
  return {};
}

}  // namespace

// Only the first file found for the id is read, so a user's copy with Hidden=true also hides the
// system's file of that name. `entry` is replaced as soon as the group is found, even if the
// result is then false, and gains empty Hidden and Exec keys when the file lacks them.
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

namespace {

// The key file format's escapes of a string value.
std::string UnescapeValue(const std::string& v) {
  std::string out;
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (v[i] != '\\' || i + 1 == v.size()) {
      out += v[i];
      continue;
    }
    char c = v[++i];
    if (c == 's')
      out += ' ';
    else if (c == 'n')
      out += '\n';
    else if (c == 't')
      out += '\t';
    else if (c == 'r')
      out += '\r';
    else if (c == '\\')
      out += '\\';
    else
      out += std::string{'\\', c};  // left for the Exec line's own quoting rules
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
      if (c == '\\' && i + 1 < exec.size())
        cur += exec[++i];
      else if (c == '"')
        inQuotes = false;
      else
        cur += c;
    } else if (c == '"') {
      // The quote itself starts a word, so a bare pair of quotes yields an empty argument. One
      // quoted part marks the whole word as quoted.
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
  // String escapes are undone before the quoting is read: four backslashes in the file become two
  // here, and one inside quotes.
  for (auto& [word, quoted] : SplitExec(UnescapeValue(exec))) {
    if (quoted) {  // field codes are not expanded inside quotes
      argv.push_back(word);
      continue;
    }
    static const std::string fileCodes = "fFuU";
    if (word.size() == 2 && word[0] == '%' && fileCodes.find(word[1]) != std::string::npos) {
      // The file goes in once; later file codes standing alone add no argument.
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
      // A code may sit inside a word: with file /a.txt, "viewer --open=%f %i" gives "viewer" and
      // "--open=/a.txt".
      char code = word[++i];
      if (code == '%')
        out += '%';
      else if (fileCodes.find(code) != std::string::npos && !placed)
        out += file, placed = true;
      // %i, %c, %k and the deprecated codes carry nothing we need: dropped.
    }
    // A word made up only of dropped codes must not become an empty argument.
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
      // With no first colon, a + 1 wraps to 0 and this search fails too; the next line then skips
      // the entry.
      auto b = line.find(':', a + 1);
      if (a == std::string::npos || b == std::string::npos) continue;
      auto c = line.find(':', b + 1);
      int weight = std::atoi(line.substr(0, a).c_str());
      std::string type = line.substr(a + 1, b - a - 1);
      // The third colon, before the flags, is optional; without it the glob runs to the end of the
      // line.
      std::string glob = line.substr(b + 1, c == std::string::npos ? std::string::npos : c - b - 1);
      bool caseSensitive = c != std::string::npos && line.find("cs", c) != std::string::npos;
      if (type == "__NOGLOBS__") continue;
      const std::string& name = caseSensitive ? fileName : lowerName;
      std::string pattern = caseSensitive ? glob : Lower(glob);
      if (fnmatch(pattern.c_str(), name.c_str(), 0) != 0) continue;
      // At equal weight the longer pattern wins: for "a.tar.gz", "*.tar.gz" (8) beats "*.gz" (4)
      // whichever comes first. On a full tie the earlier line stays.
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
  // A list may name several ids; those not installed, hidden or without an Exec line are passed
  // over. `entry` is only scratch space here.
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
    // A list whose programs are all unusable does not end the search; the next list is tried.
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

}  // namespace zvl
