#pragma once
// A server that misbehaves on purpose, for the clients' tests (POP3, SMTP, NNTP): a loopback
// TCP server that plays a script to every connection, one connection after the other. A
// script can answer before a command arrives (several answers in one write), flood a line or
// a multi-line reply without end, trickle bytes one at a time, or stall. It runs on a thread
// of its own, so the client under test keeps the test's thread and its event loop.
#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zvl::test {

class HostileServer {
 public:
  HostileServer() = default;
  ~HostileServer();  // stops the thread and closes every socket
  HostileServer(const HostileServer&) = delete;
  HostileServer& operator=(const HostileServer&) = delete;

  // The script, played to each connection in order. Calls chain.
  // Sends the bytes in one write.
  HostileServer& Send(const std::string& bytes);
  // Waits for the client's next line (up to 30 s; the script ends when none comes or it does
  // not begin with `prefix`) and records it.
  HostileServer& Expect(const std::string& prefix = {});
  // Records the client's lines until one begins with `prefix` (the message data up to ".").
  HostileServer& ExpectUntil(const std::string& prefix);
  // Sends `unit` again and again, without end, until the client closes the connection (or
  // `limit` bytes went out: a guard for a client that never stops reading).
  HostileServer& Flood(const std::string& unit, std::size_t limit = std::size_t{1} << 31);
  // Sends `bytes` one byte at a time, `everyMs` apart; `repeat` starts them over at the end.
  HostileServer& Trickle(const std::string& bytes, int everyMs, bool repeat = false);
  // Holds the connection open and says nothing until the client closes it.
  HostileServer& Stall();
  HostileServer& Close();

  // Listens on a port of 127.0.0.1 the system chose; false when it cannot.
  bool Start();
  int port() const { return port_; }

  // What the clients sent, line by line, over all connections so far.
  std::vector<std::string> Received() const;
  // Whether some received line begins with `prefix`.
  bool Got(const std::string& prefix) const;
  // Bytes the server wrote (accepted by the system) over all connections.
  std::size_t BytesSent() const { return sent_; }
  int Connections() const { return connections_; }
  // True once the client of the latest connection closed it (or the script ended it).
  bool Ended() const { return ended_; }

 private:
  enum class Kind { Send, Expect, ExpectUntil, Flood, Trickle, Stall, Close };
  struct Step {
    Kind kind;
    std::string text;
    std::size_t limit = 0;
    int everyMs = 0;
    bool repeat = false;
  };
  void Run();
  void Serve(int fd);
  bool Play(int fd, const Step& step, std::string& input);
  bool ReadLine(int fd, std::string& input, std::string& line, int waitMs);
  bool Write(int fd, const std::string& bytes);
  bool Pump(int fd, std::string& input, int waitMs);

  std::vector<Step> script_;
  int listen_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<std::size_t> sent_{0};
  std::atomic<int> connections_{0};
  std::atomic<bool> ended_{false};
  mutable std::mutex mutex_;
  std::vector<std::string> received_;
  std::string partial_;  // the client's line not ended yet
};

}  // namespace zvl::test
