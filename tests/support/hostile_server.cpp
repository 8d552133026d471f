/*
 * Plays one list of steps to each client that connects to a loopback port, on a background thread.
 * The chained calls fill script_, Start opens the listener and launches Run, and Run hands each
 * accepted socket to Serve, which plays the steps through Play. Client bytes come in through Pump,
 * which feeds both the connection's own input buffer, used for matching, and the record that tests
 * read. The script has no lock, so it must be complete before Start. The mutex guards the record,
 * and the counters and flags shared between the threads are atomic.
 */
#include "support/hostile_server.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace zvl::test {

namespace {

constexpr int kTick = 50;  // ms between looks at the stop flag
// The limit for one line: ExpectUntil starts it anew for each line it reads.
constexpr int kExpectMs = 30000;

using SteadyClock = std::chrono::steady_clock;

long long MsSince(SteadyClock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - start).count();
}

}  // namespace

HostileServer::~HostileServer() {
  // The thread polls listen_ until it ends, so the order is flag, join, close. Without a
  // successful Start there is no thread to join.
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  if (listen_ >= 0) ::close(listen_);
}

HostileServer& HostileServer::Send(const std::string& bytes) {
  script_.push_back({Kind::Send, bytes});
  return *this;
}

HostileServer& HostileServer::Expect(const std::string& prefix) {
  script_.push_back({Kind::Expect, prefix});
  return *this;
}

HostileServer& HostileServer::ExpectUntil(const std::string& prefix) {
  script_.push_back({Kind::ExpectUntil, prefix});
  return *this;
}

HostileServer& HostileServer::Flood(const std::string& unit, std::size_t limit) {
  script_.push_back({Kind::Flood, unit, limit});
  return *this;
}

HostileServer& HostileServer::Trickle(const std::string& bytes, int everyMs, bool repeat) {
  Step step{Kind::Trickle, bytes};
  step.everyMs = everyMs;
  step.repeat = repeat;
  script_.push_back(step);
  return *this;
}

HostileServer& HostileServer::Stall() {
  script_.push_back({Kind::Stall, {}});
  return *this;
}

HostileServer& HostileServer::Close() {
  script_.push_back({Kind::Close, {}});
  return *this;
}

bool HostileServer::Start() {
  // Non-blocking, so that accept cannot hang when a client leaves between the poll and the accept.
  listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (listen_ < 0) return false;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  // The port in addr is still 0, which makes the system choose one; getsockname then reads it
  // back.
  if (::bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listen_, 8) != 0 ||
      ::getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
    return false;
  port_ = ntohs(addr.sin_port);
  // Started last, because Run needs the listening socket. After a failed Start the destructor
  // closes listen_.
  thread_ = std::thread([this] { Run(); });
  return true;
}

std::vector<std::string> HostileServer::Received() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return received_;
}

bool HostileServer::Got(const std::string& prefix) const {
  // Searches a copy, so the lock is not held meanwhile. An empty prefix matches any line, but
  // gives false when nothing was received.
  for (const auto& line : Received())
    if (line.rfind(prefix, 0) == 0) return true;
  return false;
}

void HostileServer::Run() {
  while (!stop_) {
    pollfd p{listen_, POLLIN, 0};
    if (::poll(&p, 1, kTick) <= 0) continue;
    const int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) continue;
    ++connections_;
    ended_ = false;
    Serve(fd);
    ::close(fd);
    // Set after the close, so a test that sees Ended() finds the socket already closed.
    ended_ = true;
  }
}

void HostileServer::Serve(int fd) {
  // Lives as long as the connection: lines a client sends ahead of time wait here for a later
  // Expect step.
  std::string input;
  for (const auto& step : script_)
    if (stop_ || !Play(fd, step, input)) return;
  // The script is over: hold the connection until the client goes.
  while (!stop_ && Pump(fd, input, kTick)) {
  }
}

// True moves on to the next step; false makes Serve return and Run close the connection.
bool HostileServer::Play(int fd, const Step& step, std::string& input) {
  std::string line;
  switch (step.kind) {
    case Kind::Send: return Write(fd, step.text);
    case Kind::Expect: return ReadLine(fd, input, line, kExpectMs) && line.rfind(step.text, 0) == 0;
    case Kind::ExpectUntil:
      // Lines that do not match are used up, so a later step cannot see them again.
      while (ReadLine(fd, input, line, kExpectMs))
        if (line.rfind(step.text, 0) == 0) return true;
      return false;
    case Kind::Flood:
      // Whole units are sent: a limit of 10 with a 4-byte unit writes 12 bytes. The unit must not
      // be empty, or n would never grow.
      for (std::size_t n = 0; n < step.limit && !stop_; n += step.text.size())
        if (!Write(fd, step.text)) return false;
      return true;
    case Kind::Trickle:
      do {
        for (char c : step.text) {
          if (!Write(fd, std::string(1, c))) return false;
          const auto start = SteadyClock::now();
          // The gap between two bytes, noticing meanwhile a client that went.
          while (MsSince(start) < step.everyMs)
            if (stop_ || !Pump(fd, input, static_cast<int>(step.everyMs - MsSince(start))))
              return false;
        }
      } while (step.repeat);
      return true;
    case Kind::Stall:
      // Pumping rather than sleeping records what the client still sends and notices when it
      // closes.
      while (!stop_ && Pump(fd, input, kTick)) {
      }
      return false;
    case Kind::Close: return false;
  }
  return false;
}

// Waits up to waitMs for bytes from the client and keeps them in `input` (and the record);
// false once the client closed the connection (or the server stops).
bool HostileServer::Pump(int fd, std::string& input, int waitMs) {
  pollfd p{fd, POLLIN, 0};
  const int ready = ::poll(&p, 1, waitMs < 0 ? 0 : waitMs);
  if (stop_) return false;
  // A timeout or an interrupted poll says nothing about the client, so it counts as still
  // connected.
  if (ready <= 0) return true;
  char buf[65536];
  const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
  if (n < 0) return errno == EAGAIN || errno == EINTR;
  if (n == 0) return false;
  input.append(buf, static_cast<std::size_t>(n));
  std::lock_guard<std::mutex> lock(mutex_);
  // TCP may split a line anywhere: "USER a\r\nPA" records "USER a" and leaves "PA" for the next
  // bytes.
  partial_.append(buf, static_cast<std::size_t>(n));
  for (std::size_t nl; (nl = partial_.find('\n')) != std::string::npos;) {
    std::string line = partial_.substr(0, nl);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    received_.push_back(std::move(line));
    partial_.erase(0, nl + 1);
  }
  return true;
}

bool HostileServer::ReadLine(int fd, std::string& input, std::string& line, int waitMs) {
  const auto start = SteadyClock::now();
  for (;;) {
    // Looks in the buffer before the clock, so a line already received is returned even when the
    // time is up.
    const std::size_t nl = input.find('\n');
    if (nl != std::string::npos) {
      line = input.substr(0, nl);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      input.erase(0, nl + 1);
      return true;
    }
    if (MsSince(start) >= waitMs || !Pump(fd, input, kTick)) return false;
  }
}

// Writes all of `bytes`, waiting while the client does not read; false once it is gone.
bool HostileServer::Write(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    if (stop_) return false;
    // Without MSG_NOSIGNAL, writing to a closed connection would raise SIGPIPE and by default end
    // the whole test process. The call may take only part of the bytes, hence the loop.
    const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      sent_ += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
    // A full send buffer ends up here. The wait is one tick long, so the stop flag is looked at
    // again even if the client never reads.
    pollfd p{fd, POLLOUT, 0};
    ::poll(&p, 1, kTick);
    if (p.revents & (POLLERR | POLLHUP)) return false;
  }
  return true;
}

}  // namespace zvl::test
