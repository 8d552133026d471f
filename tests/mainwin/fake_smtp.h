#pragma once
// A scripted SMTP server behind the SmtpClient interface: every call is recorded in one log
// shared by all connections, each call raises OnSmtpProgress (the pump of a blocking call) and
// then runs the test's hook, which may inject an error event or press Abort. Messages the
// "server" accepted are kept whole.
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "mail/smtp_client.h"

namespace zvl::test {

struct FakeSmtpServer {
  struct Message {
    std::string sender;
    std::vector<std::string> recipients;
    std::string data;
  };
  std::vector<std::string> log;  // "connect host:port", "mail x", "rcpt y", "data", "end", ...
  std::vector<Message> accepted;
  std::vector<std::string> pieces;  // every SmtpWriteData text, in order
  int connects = 0;
  int connectResult = 0;
  int endResult = 0;
  std::string connectError;       // raised as an error event by SmtpConnect when set
  std::set<std::string> refused;  // recipients refused with "550 <address>: no such user"
  // Runs inside each call after its progress event: (the call's name, the connection).
  std::function<void(const std::string&, SmtpEvents&)> during;

  std::function<std::unique_ptr<SmtpClient>()> Factory();
};

class FakeSmtp : public SmtpClient {
 public:
  explicit FakeSmtp(FakeSmtpServer& server) : server_(server) {}
  void SetEvents(SmtpEvents* events) override { events_ = events; }
  int SmtpConnect(const std::string& host, int port) override {
    ++server_.connects;
    Call("connect " + host + ":" + std::to_string(port));
    if (!server_.connectError.empty()) events_->OnSmtpError(421, server_.connectError);
    return server_.connectResult;
  }
  int SmtpDisconnect() override {
    Call("quit");
    return 0;
  }
  void SmtpClose() override { Call("close"); }
  void SmtpCancel() override { server_.log.push_back("cancel"); }
  int SmtpSetSender(const std::string& sender) override {
    message_ = {sender, {}, {}};
    Call("mail " + sender);
    return 0;
  }
  void SmtpAddRecipient(const std::string& address) override {
    Call("rcpt " + address);
    if (server_.refused.count(address))
      events_->OnSmtpError(550, "550 " + address + ": no such user");
    else
      message_.recipients.push_back(address);
  }
  void SmtpWriteData(const std::string& text) override {
    message_.data += text;
    server_.pieces.push_back(text);
    Call("data");
  }
  int SmtpEndMessage() override {
    Call("end");
    if (server_.endResult == 0) server_.accepted.push_back(message_);
    return server_.endResult;
  }

 private:
  void Call(const std::string& what) {
    if (what != "data" || server_.log.empty() || server_.log.back() != "data")
      server_.log.push_back(what);
    events_->OnSmtpProgress();
    if (server_.during) server_.during(what.substr(0, what.find(' ')), *events_);
  }
  FakeSmtpServer& server_;
  SmtpEvents* events_ = nullptr;
  FakeSmtpServer::Message message_;
};

inline std::function<std::unique_ptr<SmtpClient>()> FakeSmtpServer::Factory() {
  return [this] { return std::make_unique<FakeSmtp>(*this); };
}

}  // namespace zvl::test
