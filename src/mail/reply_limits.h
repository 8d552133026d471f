#pragma once
// Limits on what a mail or news server sends, shared by the POP3, SMTP and NNTP clients: the
// longest reply line, the most a multi-line reply kept in memory may hold, and the longest
// time one command (or one message's transfer) may take. Every byte from the server re-arms a
// client's idle timer, so a server that trickles one byte at a time never lets that timer run
// out; the command deadline ends such a command all the same. Header only, so that each
// client's folder can use it without linking the others.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <string>

#include "platform/clock.h"

namespace zvl {

namespace reply_limit {
// A status or reply line. The protocols allow 512 characters; real servers stay far below.
constexpr std::size_t Line = 8192;
// A multi-line reply gathered in memory (a capability list, a header for the filters).
constexpr std::size_t Reply = std::size_t{1} << 20;
// Unread input a client holds before it asks its socket to stop reading until it caught up
// (the server then waits, as TCP makes it), so a fast server never fills the memory.
constexpr std::size_t Unread = std::size_t{1} << 20;
// One command from its sending to the end of its reply, or one message's whole transfer.
constexpr int CommandMs = 5 * 60 * 1000;
}  // namespace reply_limit

// Cuts received bytes into lines (CR LF or a bare LF ends one; the CR is dropped) and holds no
// more than one line's limit of a line that has not ended: a longer line breaks the reader for
// good (Failed), and what it held is let go. Data of any line length (a message's text) is
// read with NextPiece instead, which hands out a long line in parts.
class BoundedLineReader {
 public:
  explicit BoundedLineReader(std::size_t maxLine = reply_limit::Line) : maxLine_(maxLine) {}

  // Bytes as they come; ignored once the reader failed.
  void Feed(const std::string& bytes) {
    if (failed_) return;
    if (pos_ > 0 && pos_ >= buffer_.size() / 2) {
      buffer_.erase(0, pos_);
      pos_ = 0;
    }
    buffer_ += bytes;
  }

  // The next whole line. False while none is complete, and from a line past the limit on.
  bool Next(std::string& line) {
    if (failed_) return false;
    const std::size_t nl = buffer_.find('\n', pos_);
    // A line not ended yet may hold its CR already.
    const std::size_t room = nl == std::string::npos ? maxLine_ + 1 : maxLine_;
    const std::size_t end = nl == std::string::npos ? buffer_.size() : LineEnd(nl);
    if (end - pos_ > room) {
      Fail();
      return false;
    }
    if (nl == std::string::npos) return false;
    line.assign(buffer_, pos_, end - pos_);
    pos_ = nl + 1;
    return true;
  }

  // The next whole line (`ended` true) or, of a line longer than the limit, the next part of
  // it (`ended` false; a CR at the cut waits, so a line end is never split). False while
  // neither is there.
  bool NextPiece(std::string& piece, bool& ended) {
    if (failed_) return false;
    const std::size_t nl = buffer_.find('\n', pos_);
    if (nl != std::string::npos && nl - pos_ <= maxLine_) {
      ended = true;
      piece.assign(buffer_, pos_, LineEnd(nl) - pos_);
      pos_ = nl + 1;
      return true;
    }
    if (buffer_.size() - pos_ <= maxLine_) return false;
    std::size_t take = maxLine_;
    if (buffer_[pos_ + take - 1] == '\r') --take;
    ended = false;
    piece.assign(buffer_, pos_, take);
    pos_ += take;
    return true;
  }

  bool Failed() const { return failed_; }
  static const char* FailureText() { return "reply line too long"; }
  // Unread bytes: a reply that no command asked for, when a command is about to be sent.
  bool Pending() const { return pos_ < buffer_.size(); }
  std::size_t Buffered() const { return buffer_.size() - pos_; }
  // The start of the unread bytes, for an error text.
  std::string Peek(std::size_t max = 200) const {
    const std::size_t nl = buffer_.find('\n', pos_);
    const std::size_t end = nl == std::string::npos ? buffer_.size() : LineEnd(nl);
    return buffer_.substr(pos_, std::min(end - pos_, max));
  }
  void Clear() {
    buffer_.clear();
    buffer_.shrink_to_fit();
    pos_ = 0;
    failed_ = false;
  }

 private:
  std::size_t LineEnd(std::size_t nl) const {
    return nl > pos_ && buffer_[nl - 1] == '\r' ? nl - 1 : nl;
  }
  void Fail() {
    failed_ = true;
    buffer_.clear();
    buffer_.shrink_to_fit();
    pos_ = 0;
  }

  std::size_t maxLine_;
  std::string buffer_;
  std::size_t pos_ = 0;
  bool failed_ = false;
};

// The time one command may take, read from the program's Clock (so tests move it by hand). A
// client starts it when it sends a command (or begins a message's transfer) and asks Expired
// whenever it wakes to wait on; bytes arriving do not move it.
class CommandDeadline {
 public:
  void Start(const Clock& clock, int ms = reply_limit::CommandMs) {
    clock_ = &clock;
    due_ = clock.Now() + std::chrono::milliseconds(ms);
  }
  void Stop() { clock_ = nullptr; }
  bool Running() const { return clock_ != nullptr; }
  bool Expired() const { return clock_ && clock_->Now() >= due_; }
  // Milliseconds left, 0 once expired; -1 when not running.
  long long LeftMs() const {
    if (!clock_) return -1;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(due_ - clock_->Now()).count();
    return left > 0 ? left : 0;
  }
  static const char* FailureText() { return "the server took too long to answer"; }

 private:
  const Clock* clock_ = nullptr;
  TimePoint due_{};
};

}  // namespace zvl
