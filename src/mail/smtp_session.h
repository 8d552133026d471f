#pragma once
// The SMTP conversation (RFC 5321) behind SmtpClient, over a TlsSocket: greeting, EHLO (HELO
// when the server refuses it), STARTTLS, MAIL FROM, RCPT TO, DATA with the message text,
// the final ".", QUIT. Every call waits for the server's answer in a loop that lets events
// run and raises OnSmtpProgress; every wait ends after `timeoutMs` without a byte from the
// server, and every command (a message's data up to the answer to its final "." included)
// after `commandLimitMs`, however the server paces its bytes. A reply that comes before its
// command was sent (or inside a message's data) is a protocol error.
#include <memory>
#include <string>
#include <vector>

#include "mail/smtp_client.h"
#include "mail/smtp_data.h"
#include "mail/smtp_reply.h"
#include "platform/timer.h"
#include "platform/tls.h"
#include "platform/tls_socket.h"
#include "platform/ui.h"

namespace zvl {

namespace smtp {
// Codes OnSmtpError gets for failures of our own side; a server's refusal comes with the
// server's reply code (400 to 599).
constexpr int ErrConnect = 1, ErrTimeout = 2, ErrProtocol = 4, ErrTls = 5, ErrCancelled = 6,
              ErrNotConnected = 7, ErrAddress = 8, ErrSequence = 9;
enum class TlsMode {
  ByPort,       // 465: TLS from the first byte; 587: STARTTLS required; others: when offered
  Implicit,     // TLS from the first byte
  Required,     // STARTTLS; a server that does not offer it fails the connection
  WhenOffered,  // STARTTLS when the server offers it, else plain
};
constexpr int DefaultPort = 25, TlsPort = 465, SubmissionPort = 587;
}  // namespace smtp

class SmtpSession : public SmtpClient, public TlsSocketEvents {
 public:
  SmtpSession(TlsSocket& socket, TimerBackend* timers);
  // The session owns its socket.
  SmtpSession(std::unique_ptr<TlsSocket> socket, TimerBackend* timers);
  ~SmtpSession() override;
  SmtpSession(const SmtpSession&) = delete;
  SmtpSession& operator=(const SmtpSession&) = delete;

  smtp::TlsMode tlsMode = smtp::TlsMode::ByPort;
  // Where an unverified certificate may be trusted (both null: such a certificate is refused).
  TlsTrustStore* trustStore = nullptr;
  Ui* ui = nullptr;
  int timeoutMs = 60000;
  int commandLimitMs = reply_limit::CommandMs;
  // The name given in EHLO/HELO: an address literal, so the machine's own name stays private.
  std::string helloName = "[127.0.0.1]";

  void SetEvents(SmtpEvents* events) override { events_ = events; }
  int SmtpConnect(const std::string& host, int port) override;
  int SmtpDisconnect() override;
  void SmtpClose() override;
  void SmtpCancel() override;
  int SmtpSetSender(const std::string& sender) override;
  void SmtpAddRecipient(const std::string& address) override;
  void SmtpWriteData(const std::string& text) override;
  int SmtpEndMessage() override;

  bool Connected() const { return phase_ != Phase::Closed; }
  bool Encrypted() const { return encrypted_; }
  // The extensions of the last EHLO reply (upper case), empty after HELO.
  const std::vector<std::string>& Extensions() const { return extensions_; }

  void OnSocketConnected() override;
  void OnSocketEncrypted() override;
  void OnSocketData(const std::string& bytes) override;
  void OnSocketClosed() override;
  void OnSocketError(const std::string& text) override;
  bool OnSocketUntrusted(const TlsPeerInfo& peer) override;

 private:
  enum class Phase { Closed, Ready, Envelope, Data };
  struct Failure {
    int code;
  };
  template <class F>
  int Run(F body);
  template <class Cond>
  void Wait(Cond done);
  [[noreturn]] void Fail(int code, std::string text);  // by value: Drop clears the reader
  [[noreturn]] void Refuse(int code, const std::string& text);
  [[noreturn]] void Refuse(const SmtpReply& reply);
  // `command`: a command line, whose answer the deadline waits for; else message data, still
  // under the deadline that DATA started.
  void Send(const std::string& bytes, bool command = true);
  [[noreturn]] void Unsolicited(const char* where);
  void Resume();
  SmtpReply ReadReply();
  SmtpReply Command(const std::string& line);
  void Hello();
  void StartTlsUpgrade();
  void StartData();
  void CheckAddress(const std::string& address);
  void Drop();
  void Arm();

  std::unique_ptr<TlsSocket> owned_;
  TlsSocket& socket_;
  SmtpEvents* events_ = nullptr;
  Timer timer_;
  SmtpReplyReader reader_;
  CommandDeadline deadline_;
  bool paused_ = false;  // the socket was asked to stop reading
  SmtpDataWriter data_;
  std::string held_;  // the wire form of the newest data piece, not yet written
  Phase phase_ = Phase::Closed;
  std::vector<std::string> extensions_;
  SmtpReply dataRefusal_;  // the server refused DATA: every later piece of the message fails
  int busy_ = 0;           // a blocking call is in progress
  bool open_ = false;      // between Open and Drop
  bool socketUp_ = false;  // the socket reported the connection standing
  bool encrypted_ = false;
  bool closed_ = false;  // the server closed or the socket failed
  bool timedOut_ = false;
  bool cancelled_ = false;
  bool quiet_ = false;  // QUIT: its failures are not reported
  std::size_t received_ = 0;
  std::string socketError_;
};

}  // namespace zvl
