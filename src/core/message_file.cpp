/*
 * Splits and escapes the text of message files and writes them so that an unfinished write can be
 * undone. A MessageFileWriter is opened by Open (append in place) or OpenNew (temporary file), fed
 * through WriteOwn and WriteMessage, and ended by Commit or Abandon; its destructor abandons what
 * was not committed. In a mailbox the message bytes pass through an MboxEscaper, which may hold
 * some back until the next call. The write note is made before the first byte and removed last, so
 * it covers the whole write.
 */
#include "core/message_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <filesystem>

#include "core/mail_date.h"
#include "core/markers.h"
#include "core/util_file.h"

namespace zvl {

namespace {

// True when the line is "From " after a run (possibly empty) of ">".
bool IsFromAfterQuotes(const std::string& line, std::size_t start) {
  std::size_t i = start;
  while (i < line.size() && line[i] == '>') ++i;
  // A line of nothing but ">" leaves i at its size, where compare sees an empty rest and does not
  // match. A start beyond the size would throw.
  return line.compare(i, 5, "From ") == 0;
}

}  // namespace

std::string NewMessageStem(const std::string& folder, const std::string& prefix, int length) {
  std::string dir = StripTrailingBackslash(folder);
  std::string stem;
  // Only looks and reserves nothing: the name is not taken until a file is made under it.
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
    // "a\r\n\nb" gives "a", "" and "b": empty lines in the middle count.
    std::size_t end = bytes.find('\n', pos);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    pos = end + 1;
  }
  return lines;
}

std::vector<std::string> AnyEndLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c != '\r' && c != '\n') {
      line += c;
      continue;
    }
    // CR LF is one end, so the LF is skipped; "a\r\rb" still gives "a", "" and "b".
    if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    lines.push_back(std::move(line));
    // A moved-from string has no certain content, so it is emptied before the next line.
    line.clear();
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

std::string MboxEscapeLine(const std::string& line) {
  return IsFromAfterQuotes(line, 0) ? ">" + line : line;
}

std::string MboxUnescapeLine(const std::string& line) {
  // ">>From x" becomes ">From x", while an ordinary quoted line such as ">hello" keeps its ">".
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
  // -1 stands for a length that could not be read; the cut below is then left out, since it would
  // have no length to go back to.
  const off_t oldSize = ::fstat(fd, &info) == 0 ? info.st_size : -1;
  std::size_t done = 0;
  bool ok = true;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    // A signal came before anything was written: the same bytes are tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? std::strerror(errno) : "nothing written";
      ok = false;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  // EINVAL means that this kind of file cannot be synced, which is no failed write.
  if (ok && ::fsync(fd) != 0 && errno != EINVAL) {
    error = std::strerror(errno);
    ok = false;
  }
  if (!ok && oldSize >= 0 && ::ftruncate(fd, oldSize) != 0) {
    // The cut failed as well: the error already says why the append did not happen.
  }
  // A close error is reported only when nothing failed earlier, so the first reason is the one the
  // caller sees.
  if (::close(fd) != 0 && ok) {
    error = std::strerror(errno);
    ok = false;
  }
  return ok;
}

bool CopyMessageFile(const std::string& from, const std::string& to, std::string& error,
                     bool replace, const std::string& decryptAgain) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    error = from + ": " + std::strerror(errno);
    return false;
  }
  MessageFileWriter out;
  if (!decryptAgain.empty()) out.DecryptAgainIfCut(decryptAgain);
  bool ok = out.OpenNew(to, error, replace);
  std::string block(65536, '\0');
  while (ok) {
    const ssize_t n = ::read(in, block.data(), block.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error = from + ": " + std::strerror(errno);
    if (n <= 0) {
      // Zero bytes is the end of the file and the only good way out; after a read error Commit is
      // skipped and the writer's destructor removes the partial copy.
      ok = n == 0;
      break;
    }
    ok = out.WriteOwn(block.substr(0, static_cast<std::size_t>(n)), error);
  }
  ::close(in);
  return ok && out.Commit(error);
}

void AppendToNewMessageList(const std::string& path) {
  std::string ignored;
  AppendToFile(StripTrailingBackslash(SplitPath(path, 0)) + "/" + NewMessageListName, path + "\r\n",
               ignored);
}

// Each character joins head_ until the line's start is decided; then the rest passes straight
// through up to the LF. Feed(">Fr") returns nothing, and Feed("om x\n") then returns ">>From x\n",
// just as if the line had come whole.
std::string MboxEscaper::Feed(const std::string& bytes) {
  static const std::string kFrom = "From ";
  std::string out;
  out.reserve(bytes.size() + 8);
  for (char c : bytes) {
    if (decided_) {
      out += c;
      if (c == '\n') decided_ = false;
      continue;
    }
    head_ += c;
    if (c == '\n') {
      out += MboxEscapeLine(head_);
      head_.clear();
      continue;
    }
    std::size_t quotes = 0;
    while (quotes < head_.size() && head_[quotes] == '>') ++quotes;
    const std::size_t rest = head_.size() - quotes;
    // Only ">" so far: the run may go on, so nothing can be decided yet.
    if (rest == 0) continue;
    // Compares as much of "From " as has arrived. "Fro" is held back, "Fra" is released unchanged,
    // and the full five characters get their ">".
    const bool prefix = kFrom.compare(0, rest, head_, quotes, rest) == 0;
    if (prefix && rest < kFrom.size()) continue;
    out += prefix ? ">" + head_ : head_;
    head_.clear();
    decided_ = true;
  }
  return out;
}

std::string MboxEscaper::Finish() {
  std::string out = MboxEscapeLine(head_);
  head_.clear();
  // The next bytes fed count as the start of a new line.
  decided_ = false;
  return out;
}

MessageFileWriter::~MessageFileWriter() { Abandon(); }

void MessageFileWriter::Reset(const std::string& path, bool mailbox) {
  // Must come first: undoing an earlier write needs its path_, existed_ and oldSize_, which are
  // overwritten below.
  Abandon();
  path_ = path;
  temp_.clear();
  mailbox_ = mailbox;
  replace_ = false;
  existed_ = false;
  oldSize_ = 0;
  escaper_ = MboxEscaper();
}

bool MessageFileWriter::Open(const std::string& path, bool mailbox, std::string& error) {
  Reset(path, mailbox);
  struct stat info {};
  // Asked before the open, which makes a missing file. Abandon deletes a file made here but cuts
  // one that existed back, even to 0 bytes.
  existed_ = ::stat(path.c_str(), &info) == 0;
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd_ < 0) {
    error = std::strerror(errno);
    return false;
  }
  oldSize_ = ::fstat(fd_, &info) == 0 ? info.st_size : 0;
  // Before the first byte: the length to cut back to, should the append never end.
  if (mailbox && !note_.NoteAppend(path, existed_ ? oldSize_ : -1, FileIdentity(fd_), error)) {
    Abandon();
    return false;
  }
  return true;
}

bool MessageFileWriter::OpenNew(const std::string& path, std::string& error, bool replace) {
  Reset(path, false);
  replace_ = replace;
  const std::string temp =
      StripTrailingBackslash(SplitPath(path, 0)) + "/" + SplitPath(path, 2) + ".tmj";
  // Noted before the file is made, so a crash in between leaves a note without a file and not a
  // leftover file without a note.
  if (!note_.NoteNewFile(temp, error)) return false;
  // O_EXCL fails when the name is taken, even by a symbolic link.
  fd_ = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd_ < 0) {
    error = std::strerror(errno);
    note_.Remove();
    return false;
  }
  // Set only after the open succeeded, so Abandon never deletes a file of this name that was there
  // before.
  temp_ = temp;
  return true;
}

bool MessageFileWriter::WriteAll(const std::string& bytes, std::string& error) {
  if (fd_ < 0) {
    error = "the message file is not open";
    return false;
  }
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? std::strerror(errno) : "nothing written";
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool MessageFileWriter::WriteOwn(const std::string& bytes, std::string& error) {
  // Bytes held back belong before our own line; releasing them first keeps the order and lets the
  // escaper start on a fresh line.
  if (mailbox_ && !WriteAll(escaper_.Finish(), error)) return false;
  return WriteAll(bytes, error);
}

bool MessageFileWriter::WriteMessage(const std::string& bytes, std::string& error) {
  // In a mailbox, success may leave the start of a line held back; WriteOwn or Commit writes it
  // out.
  return WriteAll(mailbox_ ? escaper_.Feed(bytes) : bytes, error);
}

// On the disk and closed; a failed flush leaves the file open for Abandon.
bool MessageFileWriter::Flush(std::string& error) {
  if (::fsync(fd_) != 0 && errno != EINVAL) {
    error = std::strerror(errno);
    return false;
  }
  const int fd = fd_;
  // Forgotten before the close, as a descriptor must not be closed twice: its number may by then
  // belong to another file.
  fd_ = -1;
  if (::close(fd) != 0) {
    error = std::strerror(errno);
    return false;
  }
  return true;
}

// The temporary copy takes its final name, never over a file of that name unless asked to.
bool MessageFileWriter::GiveName(std::string& error) {
  if (replace_) {
    if (::rename(temp_.c_str(), path_.c_str()) != 0) {
      error = std::strerror(errno);
      return false;
    }
  } else if (::renameat2(AT_FDCWD, temp_.c_str(), AT_FDCWD, path_.c_str(), RENAME_NOREPLACE) != 0) {
    // A file system without the no-replace rename: the name was drawn free a moment ago.
    const bool unsupported = errno == EINVAL || errno == ENOSYS;
    if (!unsupported || ::access(path_.c_str(), F_OK) == 0 ||
        ::rename(temp_.c_str(), path_.c_str()) != 0) {
      error = unsupported ? std::string(std::strerror(EEXIST)) : std::strerror(errno);
      return false;
    }
  }
  // The temporary name is gone, so a later Abandon has nothing to delete.
  temp_.clear();
  SyncFolder(SplitPath(path_, 0));
  return true;
}

bool MessageFileWriter::Commit(std::string& error,
                               const std::function<bool(std::string&)>& beforeFinal) {
  if (fd_ < 0) return false;
  if (mailbox_ && !WriteAll(escaper_.Finish(), error)) return false;
  if (!Flush(error)) return false;
  if (beforeFinal && !beforeFinal(error)) {
    // The file is closed by now: an append is opened again to be cut back.
    if (temp_.empty()) fd_ = ::open(path_.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    Abandon();
    return false;
  }
  if (!temp_.empty() && !GiveName(error)) {
    Abandon();
    return false;
  }
  // Last of all: a crash at an earlier step still finds the note at the next start.
  note_.Remove();
  return true;
}

void MessageFileWriter::Abandon() {
  bool undone = true;
  if (fd_ >= 0) {
    // The cut is synced too, because the note is removed below and could not repeat it after a
    // crash.
    if (existed_) undone = ::ftruncate(fd_, oldSize_) == 0 && ::fsync(fd_) == 0;
    ::close(fd_);
    fd_ = -1;
    // An empty temp_ tells Open from OpenNew. After OpenNew existed_ is false as well, but path_
    // may be a file that was there before and must stay.
    if (temp_.empty() && !existed_) ::unlink(path_.c_str());
  }
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
  // A cut that failed keeps its note, so the next start tries again.
  if (undone)
    note_.Remove();
  else
    note_.Keep();
}

}  // namespace zvl
