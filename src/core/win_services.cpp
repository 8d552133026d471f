/*
 * Answers registry-style lookups and builds argument lists for opening files, from desktop data,
 * the environment and the program's own state. RegGetString makes text of what RegReadValue finds,
 * and RegReadValue sends the classes root to the file-type lookup and one current-user key to
 * folders under the data folder. File associations go from name to type, to application id, to an
 * expanded Exec line. The viewer command builds on that chain, the editor command on environment
 * variables. Commands are put together here but not run.
 */
#include "core/win_services.h"

#include <sys/stat.h>

#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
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
  // tm_gmtoff is in seconds, daylight saving included: 7200 gives 120 minutes, and 120 / 1440 is
  // about 0.0833 days.
  return std::round(local.tm_gmtoff / 60.0) / 1440.0;
}

namespace {

std::string Env(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  // A variable that is set but empty counts as unset.
  return v && *v ? std::string(v) : fallback;
}

}  // namespace

std::vector<std::string> GetAssociatedProgram(const std::string& file) {
  try {
    // Only the name is passed on, without its folder, so the file need not exist;
    // TextViewerCommand relies on this.
    std::string type = MimeTypeOfName(SplitPath(file, 1));
    // A name of no known type goes to the handler of arbitrary data, the desktop's choice
    // for files of no registered type.
    std::string id = DefaultApplicationFor(type.empty() ? "application/octet-stream" : type);
    std::map<std::string, std::string> entry;
    if (id.empty() || !ReadDesktopEntry(id, entry)) return {};
    // A missing key reads as an empty text through operator[], so an entry without Exec or
    // Terminal needs no test of its own.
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
  // mkdir makes one level, so the data folder must already exist. A plain file of this name makes
  // it fail, and the value counts as not found.
  if (!fs::is_directory(p, ec) && ::mkdir(p.c_str(), 0700) != 0) return kRegNotFound;
  value = p.string();
  return 0;
}

// The classes root: ".ext" names a file type (its MIME type), and "<type>\shell\open\command"
// the command of its default application, with "%1" where the file goes.
long ClassesRootValue(const std::string& subKey, const std::string& valueName, RegValue& value) {
  // Only default values exist under this root.
  if (!valueName.empty()) return kRegNotFound;
  if (!subKey.empty() && subKey[0] == '.') {
    // The "x" gives the extension a stem: ".txt" is looked up as "x.txt".
    std::string type = MimeTypeOfName("x" + subKey);
    if (type.empty()) return kRegNotFound;
    value = type;
    return 0;
  }
  // The lower-case copy serves the comparisons; the type itself is cut from `subKey` and keeps its
  // case. "text/plain\shell\open\command" gives "text/plain".
  std::string lower = Lower(subKey);
  std::string type;
  const std::string open = "\\shell\\open\\command";
  if (lower == "unknown\\shell\\openas\\command")
    type = "application/octet-stream";
  else if (lower.size() > open.size() &&
           lower.compare(lower.size() - open.size(), open.size(), open) == 0)
    type = subKey.substr(0, subKey.size() - open.size());
  std::map<std::string, std::string> entry;
  std::string id = DefaultApplicationFor(type);
  if (id.empty() || !ReadDesktopEntry(id, entry)) return kRegNotFound;
  // "%1" stands in for the file name, and CommandLineText leaves it unquoted because "%" is one of
  // its plain characters.
  value = CommandLineText(ExpandDesktopExec(entry["Exec"], "%1"));
  return 0;
}

}  // namespace

long RegReadValue(const RegKey& key, const std::string& valueName, RegValue& value) {
  try {
    // The sub key and value name are compared without regard to case, as registry names are.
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
  // The parameter shares its name with the namespace, but before "::" only namespaces and types
  // are considered, so hive::ClassesRoot still resolves. The write-back happens even when the
  // value is not found.
  if (hive == 0) hive = hive::ClassesRoot;
  RegValue value;
  if (RegReadValue(RegKey{hive, subKey}, valueName, value) != 0) return {};
  if (auto* s = std::get_if<std::string>(&value)) return *s;
  if (auto* n = std::get_if<long>(&value)) return std::to_string(*n);
  return {};
}

std::string RegGetString(const std::string& subKey, const std::string& valueName,
                         const long& hive) {
  // Works on a copy, as a constant cannot take the write-back.
  long h = hive;
  return RegGetString(subKey, valueName, h);
}

std::vector<std::string> TextViewerCommand(const std::string& path) {
  // The handler of a plain ".txt" name, with the name's place taken by the path.
  static const char kPlaceholder[] = "test1111.txt";
  std::vector<std::string> argv = GetAssociatedProgram(kPlaceholder);
  // The name is replaced inside arguments too: "--file=test1111.txt" becomes "--file=" and the
  // path. The list is already split, so blanks in the path do not break it up.
  for (auto& arg : argv) arg = ReplaceAll(arg, kPlaceholder, path);
  if (argv.empty()) argv = {"xdg-open", path};
  return argv;
}

std::vector<std::string> TextEditorCommand(const std::string& path) {
  std::vector<std::string> argv;
  for (const char* name : {"VISUAL", "EDITOR"}) {
    const std::string value = Env(name, "");
    std::size_t pos = 0;
    // Each round takes one word; quotes have no special meaning. "code -w" gives "code" and "-w".
    // A value of blanks adds nothing, so the next variable is tried.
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
    // An empty argument is not plain: it must be written as '' or it would vanish from the line.
    bool plain = !a.empty() && a.find_first_not_of(
                                   "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                   "0123456789%+,-./:=@_") == std::string::npos;
    // Inside single quotes a quote cannot be escaped, so each one closes the quoting, adds \' and
    // opens it again: it's becomes 'it'\''s'.
    out += plain ? a : "'" + ReplaceAll(a, "'", "'\\''") + "'";
  }
  return out;
}

}  // namespace zvl
