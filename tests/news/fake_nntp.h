#pragma once
// A socket that plays the server's side of a transcript: the test says what the server sends
// and reads back every byte the client wrote.
#include <string>
#include <vector>

#include "news/nntp_client.h"

namespace zvl::test {

class FakeNntpSocket : public NntpSocket {
 public:
  void SetEvents(NntpSocketEvents* events) override { events_ = events; }
  void Open(const std::string& host, int port, bool tls) override {
    opened = host + ":" + std::to_string(port) + (tls ? " tls" : "");
    open = true;
    encrypted = tls;
  }
  void StartTls() override { startTls = true; }
  bool Encrypted() const override { return encrypted; }
  void Write(const std::string& bytes) override { written += bytes; }
  void Close() override { open = false; }

  // The server's side.
  void Connected() { events_->OnSocketConnected(); }
  void Send(const std::string& bytes) { events_->OnSocketData(bytes); }
  void HandshakeDone() {
    encrypted = true;
    events_->OnSocketEncrypted();
  }
  // What the client wrote since the last call.
  std::string Take() {
    std::string w;
    w.swap(written);
    return w;
  }

  NntpSocketEvents* events_ = nullptr;
  std::string opened, written;
  bool open = false, encrypted = false, startTls = false;
};

// Records the control's events in order, as one text per event.
class RecordingEvents : public NntpEvents {
 public:
  std::string user = "alice", password = "s3cret";
  std::vector<std::string> seen;
  NntpDocOutput lastDoc;
  void AuthenticateRequest(std::string& u, std::string& p) override {
    seen.push_back("AuthenticateRequest");
    u = user;
    p = password;
  }
  void AuthenticateResponse(bool ok) override {
    seen.push_back(std::string("AuthenticateResponse ") + (ok ? "true" : "false"));
  }
  void SelectGroup(const std::string& g, std::int64_t f, std::int64_t l, std::int64_t c) override {
    seen.push_back("SelectGroup " + g + " " + std::to_string(f) + " " + std::to_string(l) + " " +
                   std::to_string(c));
  }
  void DocOutput(const NntpDocOutput& d) override {
    lastDoc = d;
    seen.push_back("DocOutput " + std::to_string(d.DocState));
  }
  void Error(int n, const std::string& text) override {
    seen.push_back("Error " + std::to_string(n) + " " + text);
  }
  void Timeout() override { seen.push_back("Timeout"); }
};

}  // namespace zvl::test
