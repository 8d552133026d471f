#include "mix_setup.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "mix_text.h"

#include "platform/files.h"
#include "platform/user_folder.h"

namespace mixmaste {

namespace {

const char kBegin[] = "-----Begin Mix Key-----";
const char kEnd[] = "-----End Mix Key-----";

std::vector<std::string> BlankFields(const std::string& line) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ') ++i;
    std::size_t start = i;
    while (i < line.size() && line[i] != ' ') ++i;
    if (i > start) out.push_back(line.substr(start, i - start));
  }
  return out;
}

bool ReadLines(const fs::path& path, std::vector<std::string>& lines, std::string& error) {
  std::string bytes;
  errno = 0;
  if (!zvl::ReadFileBytes(path, bytes)) {
    error =
        "cannot read " + path.string() + (errno ? std::string(": ") + std::strerror(errno) : "");
    return false;
  }
  lines = SplitLines(bytes);
  return true;
}

}  // namespace

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    out.push_back(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) out.push_back(text.substr(start));
  return out;
}

fs::path ConfigFolder() {
  const char* env = std::getenv("MIXPATH");
  if (env && *env) return fs::path(env);
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  // Installed for every user, the program's folder is read-only: the user's own folder then.
  if (!ec && self.has_parent_path()) return zvl::FindUserProgramFolder(self.parent_path());
  return fs::current_path(ec);
}

std::string Config::Get(const std::string& key, const std::string& fallback) const {
  auto it = values.find(key);
  return it == values.end() || it->second.empty() ? fallback : it->second;
}

fs::path Config::FilePath(const std::string& key, const std::string& fallback) const {
  std::string setting = Get(key, fallback);
  if (setting.find('/') != std::string::npos) return fs::path(setting);
  return folder / setting;
}

bool ReadConfig(const fs::path& folder, Config& out, std::string& error) {
  out = Config{};
  out.folder = folder;
  fs::path path = folder / "mixmaste.con";
  std::error_code ec;
  if (!fs::exists(path, ec)) return true;
  std::vector<std::string> lines;
  if (!ReadLines(path, lines, error)) return false;
  out.fileFound = true;
  for (const auto& raw : lines) {
    std::string line = Trim(raw);
    if (line.empty() || line[0] == '#') continue;
    std::size_t blank = line.find_first_of(" \t");
    std::string key = Upper(line.substr(0, blank));
    std::string value = blank == std::string::npos ? "" : Trim(line.substr(blank));
    out.values.emplace(key, value);
  }
  return true;
}

bool ReadList(const fs::path& path, std::vector<Remailer>& out, std::string& error) {
  std::vector<std::string> lines;
  if (!ReadLines(path, lines, error)) return false;
  out.clear();
  int number = 0;
  for (const auto& line : lines) {
    // Numbered like ZVL2 numbers them: every line that is not all blanks counts.
    if (line.find_first_not_of(' ') == std::string::npos) continue;
    ++number;
    auto f = BlankFields(line);
    if (f.size() < 3 || f[1].find('@') == std::string::npos) continue;
    Remailer r;
    r.number = number;
    r.name = f[0];
    r.address = f[1];
    r.keyId = f[2];
    if (f.size() > 3) r.version = f[3];
    if (f.size() > 4) r.flags = f[4];
    out.push_back(r);
  }
  return true;
}

bool ReadKeyRing(const fs::path& path, std::map<std::string, std::vector<std::string>>& out,
                 std::string& error) {
  std::vector<std::string> lines;
  if (!ReadLines(path, lines, error)) return false;
  out.clear();
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    if (lines[i] != kBegin) continue;
    std::string keyId = lines[i + 1];
    std::vector<std::string> body;
    std::size_t j = i + 2;
    bool complete = false;
    for (; j < lines.size(); ++j) {
      if (lines[j] == kEnd) {
        complete = true;
        break;
      }
      if (lines[j] == kBegin) break;
      body.push_back(lines[j]);
    }
    if (complete) out.emplace(keyId, body);
    i = j - 1;
  }
  return true;
}

}  // namespace mixmaste

namespace mixmaste {

namespace {

// The text with every HTML tag replaced by a blank and the common entities undone.
std::string WithoutTags(const std::string& line) {
  std::string out;
  bool inTag = false;
  for (char c : line) {
    if (c == '<') inTag = true;
    if (inTag || c == '\t')
      out += ' ';
    else
      out += c;
    if (c == '>') inTag = false;
  }
  std::size_t p;
  while ((p = out.find("&nbsp;")) != std::string::npos) out.replace(p, 6, " ");
  return out;
}

}  // namespace

double LatencyHours(const std::string& text) {
  if (text.empty() || text.find(':') == std::string::npos ||
      text.find_first_not_of("0123456789:") != std::string::npos)
    return -1;
  std::vector<double> parts;
  std::size_t start = 0;
  for (;;) {
    std::size_t colon = text.find(':', start);
    std::string piece =
        text.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    parts.push_back(piece.empty() ? 0 : std::stod(piece));
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  if (parts.size() > 3) return -1;
  double hours = parts[0] + parts[1] / 60;
  if (parts.size() == 3) hours += parts[2] / 3600;
  return hours;
}

bool ReadReliability(const fs::path& path, std::map<std::string, Reliability>& out, bool& found,
                     std::string& error) {
  out.clear();
  std::error_code ec;
  found = fs::exists(path, ec);
  if (!found) return true;
  std::vector<std::string> lines;
  if (!ReadLines(path, lines, error)) return false;
  for (const auto& line : lines) {
    auto words = BlankFields(WithoutTags(line));
    if (words.size() < 2) continue;
    Reliability r;
    for (std::size_t i = 1; i < words.size(); ++i) {
      const std::string& w = words[i];
      if (r.latencyHours < 0) r.latencyHours = LatencyHours(w);
      if (r.uptime < 0 && w.size() > 1 && w.back() == '%' &&
          w.find_first_not_of("0123456789.") == w.size() - 1)
        r.uptime = std::stod(w.substr(0, w.size() - 1));
    }
    if (r.latencyHours >= 0 || r.uptime >= 0) out.emplace(Lower(words[0]), r);
  }
  return true;
}

}  // namespace mixmaste
