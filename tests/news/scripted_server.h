#pragma once
// A news server for whole runs: it answers each command from the test's tables, one answer a
// pump of events, as a real socket's would arrive.
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "news/nntp_client.h"
#include "news_fixture.h"
#include "support/fake_event_pump.h"

namespace zvl::test {

// A command it has no answer for stalls. The answer kCloseConnection closes the connection.
class ScriptedServer : public NntpSocket {
 public:
  static constexpr const char* kCloseConnection = "<close>";
  std::map<std::string, std::string> groups;   // name -> "first last"
  std::map<std::string, std::string> answers;  // whole command -> the answer's bytes
  std::vector<std::string> commands;
  std::vector<std::string> plainCommands;  // those sent before a TLS handshake
  std::string opened;
  bool silent = false;     // not even a greeting
  bool offersTls = false;  // lists STARTTLS (before the handshake) and agrees to it
  std::function<void(const std::string&)> onCommand;

  explicit ScriptedServer(ManualClock& clock) : clock_(clock), pump_([this] { Deliver(); }) {}
  void SetEvents(NntpSocketEvents* e) override { events_ = e; }
  void Open(const std::string& host, int port, bool) override {
    opened = host + ":" + std::to_string(port);
    if (!silent) Queue("200 ready\r\n");
  }
  void StartTls() override { Queue(kHandshake); }
  bool Encrypted() const override { return encrypted_; }
  void Close() override { pending_.clear(); }
  void Write(const std::string& bytes) override {
    std::string cmd = bytes.substr(0, bytes.size() - 2);
    commands.push_back(cmd);
    if (!encrypted_) plainCommands.push_back(cmd);
    if (onCommand) onCommand(cmd);
    if (answers.count(cmd)) return Queue(answers[cmd]);
    if (cmd == "MODE READER") return Queue("200 ok\r\n");
    if (cmd == "CAPABILITIES")
      return Queue(std::string("101 caps\r\nREADER\r\n") +
                   (offersTls && !encrypted_ ? "STARTTLS\r\n" : "") + ".\r\n");
    if (cmd == "STARTTLS" && offersTls) return Queue("382 go ahead\r\n");
    if (cmd == "QUIT") return Queue("205 bye\r\n");
    if (cmd.rfind("GROUP ", 0) == 0) {
      auto it = groups.find(cmd.substr(6));
      return Queue(it == groups.end() ? "411 no such group\r\n"
                                      : "211 1 " + it->second + " " + it->first + "\r\n");
    }
  }
  int Count(const std::string& prefix) const {
    int n = 0;
    for (const auto& c : commands) n += c.rfind(prefix, 0) == 0;
    return n;
  }

 private:
  void Queue(const std::string& bytes) { pending_.push_back(bytes); }
  // One answer a pump; the clock moves 10 ms a pump, so waits with a time limit end.
  void Deliver() {
    clock_.AdvanceMs(10);
    if (pending_.empty() || !events_) return;
    std::string next = pending_.front();
    pending_.pop_front();
    if (next == kCloseConnection) return events_->OnSocketClosed();
    if (next == kHandshake) {
      encrypted_ = true;
      return events_->OnSocketEncrypted();
    }
    events_->OnSocketData(next);
  }
  static constexpr const char* kHandshake = "<handshake>";
  ManualClock& clock_;
  bool encrypted_ = false;
  NntpSocketEvents* events_ = nullptr;
  std::deque<std::string> pending_;
  test::FakeEventPump pump_;  // installed while the server lives; last, so it goes first
};

struct RunFixture : NewsFixture {
  ScriptedServer server{fx.clock};
  NntpClient control{server, St().timers};
  GetNews window{control};
  RunFixture() { Col(NewsCol::Server) = "news.x"; }
  void Run() { Run(seams); }
  void Run(NewsSeams& s) {
    GetNewsLoad(window, s);
    GetNewsUnload();
  }
  double Kept() const { return St().KeepDate[4 + row]; }
};

}  // namespace zvl::test
