/*
 * Finds remailers in the Mixmaster list file and works out where that file and the key ring lie. A
 * lookup resolves the list path from the settings, refreshes the line cache held in the program
 * state, scans the cached lines and parses only those that match. The cache keeps raw text, so
 * whether a line is valid is decided at lookup, not at load. Code that rewrites the list must call
 * DropMixListCache afterwards.
 */
#include "pgp/mix_list.h"

#include "core/message_box.h"
#include "platform/files.h"

#include <algorithm>
#include <cctype>

#include "core/state.h"
#include "core/util.h"
#include "pgp/mix_text.h"

namespace zvl {

namespace fs = std::filesystem;

namespace {

// Takes the next blank-separated field off the front of `rest`.
std::string NextField(std::string& rest) {
  std::size_t blank = rest.find(' ');
  if (blank == std::string::npos) blank = rest.size();
  std::string field = Trim(rest.substr(0, blank));
  // The separator is still at the front here; trimming it also makes a run of blanks count as one.
  // Once `rest` is used up, further calls return empty fields.
  rest = TrimLeft(rest.substr(blank));
  return field;
}

void ReportListFailure(const std::string& description) {
  auto& s = St();
  MsgBox(s.LangText[LangId::UnableReadMixmasterRemailerList] + "\r" + description,
         mb::OKOnly | mb::Critical, s.LangText[LangId::Error]);
}

// Brings the cache up to date with the file; false after a failure (already reported).
bool RefreshCache(const fs::path& path) {
  auto& c = St().pgp.MixListCache;
  std::error_code ec;
  // Time and size are taken before the lines are read, so a change made during the read differs
  // from the recorded stamps at the next lookup.
  c.FileTime = fs::last_write_time(path, ec);
  if (!ec) c.FileSize = fs::file_size(path, ec);
  std::string error;
  if (ec) {
    error = path.string() + ": " + ec.message();
  } else if (c.Loaded && c.LineCount != 0 && c.FileTime == c.LoadedTime &&
             c.FileSize == c.LoadedSize) {
    return true;
  } else {
    TextLines text;
    if (ReadTextLines(path, text, error)) {
      // The empty element 0 makes a line's index equal the number FindMixRemailer returns: three
      // non-blank lines give size 4 and LineCount 3.
      c.Lines.assign(1, std::string());
      for (auto& line : text.lines)
        if (!Trim(line).empty()) c.Lines.push_back(std::move(line));
      c.LineCount = static_cast<int>(c.Lines.size()) - 1;
      c.LoadedTime = c.FileTime;
      c.LoadedSize = c.FileSize;
      c.Loaded = true;
      return true;
    }
  }
  c.Loaded = false;
  ReportListFailure(error);
  return false;
}

}  // namespace

bool ParseMixListLine(const std::string& line, MixListEntry& out) {
  out = MixListEntry{};
  std::string rest = Trim(line);
  out.name = Lower(NextField(rest));
  out.address = NextField(rest);
  out.keyId = NextField(rest);
  out.version = NextField(rest);
  out.flags = NextField(rest);
  return !out.name.empty() && out.address.find('@') != std::string::npos && !out.keyId.empty();
}

std::string MixCaps(const std::string& flags) {
  // Every word ends up between blanks, so "MN" gives " mix middle post " and a search for " post "
  // works at any position.
  std::string caps = " mix ";
  if (flags.find('M') != std::string::npos) caps += "middle ";
  if (flags.find('N') != std::string::npos) caps += "post ";
  return caps;
}

std::string MixConfigFolder() {
  const auto& cnf = St().Cnf[CnfSec::Remailers];
  return MixConfigFolderOf(cnf[CnfRemailers::MixDataFolder], cnf[CnfRemailers::MixFolder]);
}

std::string MixConfigFolderOf(const std::string& mixPath, const std::string& programFolder) {
  if (!mixPath.empty()) return mixPath;
  const std::string& program = programFolder;
  const fs::path& own = UserProgramFolder();
  std::error_code ec;
  // Folders are compared as they are on disk, not by spelling. If the comparison fails, the result
  // is false and the program folder is kept.
  if (own != St().AppDir && !program.empty() && fs::equivalent(program, St().AppDir, ec))
    return own.string();
  return program;
}

// The file a setting names, found without regard to case as the set-up check finds it (the
// exact name first), so that every lookup and rewrite uses the file that is there; the exact
// path when there is none yet.
fs::path MixFilePath(const std::string& setting) {
  const std::string folder = MixConfigFolder();
  // Without a folder, a bare name is placed under the root rather than left relative to the
  // current directory.
  return MixFilePathIn(folder.empty() ? std::string("/") : folder, setting);
}

fs::path MixFilePathIn(const std::string& folder, const std::string& setting) {
  fs::path exact = setting.find('/') != std::string::npos || folder.empty()
                       ? fs::path(setting)
                       : fs::path(folder) / setting;
  std::error_code ec;
  const std::string name = exact.filename().string();
  // A name with "*" or "?" is returned as it stands, so it never reaches ListMatching.
  if (fs::exists(exact, ec) || name.empty() || name.find_first_of("*?") != std::string::npos)
    return exact;
  auto found =
      ListMatching(exact.parent_path().empty() ? fs::path(".") : exact.parent_path(), name);
  if (found.empty()) return exact;
  // A bare name was looked up in "."; only the file name is returned, so it stays bare.
  return exact.parent_path().empty() ? found.front().filename() : found.front();
}

fs::path MixListPath() {
  return MixFilePath(St().Cnf[CnfSec::Remailers][CnfRemailers::MixListFile]);
}
fs::path MixKeyRingPath() {
  return MixFilePath(St().Cnf[CnfSec::Remailers][CnfRemailers::MixKeyRingFile]);
}

int FindMixRemailer(std::string& identifier, MixRemailer& out) {
  out = MixRemailer{};
  if (St().Cnf[CnfSec::Remailers][CnfRemailers::MixFolder].empty()) return 0;
  fs::path path = MixListPath();
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return 0;
  if (!RefreshCache(path)) return 0;

  const auto& c = St().pgp.MixListCache;
  bool byName = identifier.find('@') == std::string::npos;
  std::string wanted = byName ? Lower(identifier) : " " + identifier + " ";
  std::string whole;
  for (int i = 1; i <= c.LineCount; ++i) {
    const std::string& line = c.Lines[i];
    if (identifier.empty()) {
      whole += line + "\r\n";
      continue;
    }
    bool match =
        byName ? Lower(LeftOf(line, " ")) == wanted : line.find(wanted) != std::string::npos;
    MixListEntry e;
    // A matching line that is not a valid entry does not end the search; a later one can still be
    // found.
    if (match && ParseMixListLine(line, e)) {
      out = {e.name, e.address, e.keyId, e.version, MixCaps(e.flags)};
      return i;
    }
  }
  if (identifier.empty()) identifier = whole;
  return 0;
}

void DropMixListCache() {
  auto& c = St().pgp.MixListCache;
  c.Loaded = false;
  c.LineCount = 0;
  c.Lines.clear();
}

}  // namespace zvl
