#include "core/message_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/mail_date.h"
#include "core/markers.h"
#include "core/util_file.h"

namespace zvl {

namespace {

// True when the line is "From " after a run (possibly empty) of ">".
bool IsFromAfterQuotes(const std::string& line, std::size_t start) {
  std::size_t i = start;
  while (i < line.size() && line[i] == '>') ++i;
  return line.compare(i, 5, "From ") == 0;
}

}  // namespace

std::string NewMessageStem(const std::string& folder, const std::string& prefix, int length) {
  std::string dir = StripTrailingBackslash(folder);
  std::string stem;
  do {
    stem = prefix + RandomName(length);
  } while (!SafeDir(dir + "/" + stem + ".*").empty());
  return stem;
}

std::string PseudoSenderLine(const std::string& address, double date) {
  return "From " + address + " " + FormatMailDate(1, date);
}

std::vector<std::string> FileLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    std::size_t end = bytes.find('\n', pos);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    pos = end + 1;
  }
  return lines;
}

std::string MboxEscapeLine(const std::string& line) {
  return IsFromAfterQuotes(line, 0) ? ">" + line : line;
}

std::string MboxUnescapeLine(const std::string& line) {
  if (!line.empty() && line[0] == '>' && IsFromAfterQuotes(line, 1)) return line.substr(1);
  return line;
}

bool AppendToFile(const std::string& path, const std::string& bytes, std::string& error) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  struct stat info {};
  const off_t oldSize = ::fstat(fd, &info) == 0 ? info.st_size : -1;
  std::size_t done = 0;
  bool ok = true;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? std::strerror(errno) : "nothing written";
      ok = false;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  if (ok && ::fsync(fd) != 0 && errno != EINVAL) {
    error = std::strerror(errno);
    ok = false;
  }
  if (!ok && oldSize >= 0 && ::ftruncate(fd, oldSize) != 0) {
    // The cut failed as well: the error already says why the append did not happen.
  }
  if (::close(fd) != 0 && ok) {
    error = std::strerror(errno);
    ok = false;
  }
  return ok;
}

void AppendToNewMessageList(const std::string& path) {
  std::string ignored;
  AppendToFile(StripTrailingBackslash(SplitPath(path, 0)) + "/" + NewMessageListName, path + "\r\n",
               ignored);
}

}  // namespace zvl
