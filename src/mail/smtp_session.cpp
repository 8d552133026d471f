#include "mail/smtp_session.h"

#include <algorithm>
#include <utility>

#include "core/state.h"
#include "core/tls_trust.h"

namespace zvl {

SmtpSession::SmtpSession(TlsSocket& socket, TimerBackend* timers)
    : socket_(socket), timer_(timers, [this] { timedOut_ = true; }) {
  socket_.SetEvents(this);
}

SmtpSession::SmtpSession(std::unique_ptr<TlsSocket> socket, TimerBackend* timers)
    : owned_(std::move(socket)), socket_(*owned_), timer_(timers, [this] { timedOut_ = true; }) {
  socket_.SetEvents(this);
}

SmtpSession::~SmtpSession() {
  socket_.SetEvents(nullptr);
  timer_.SetEnabled(false);
  socket_.Close();
}

void SmtpSession::Arm() {
  timedOut_ = false;
  if (timeoutMs <= 0) return;
  timer_.SetInterval(timeoutMs);
  timer_.SetEnabled(true);
}

void SmtpSession::Drop() {
  timer_.SetEnabled(false);
  deadline_.Stop();
  paused_ = false;
  if (open_) socket_.Close();
  open_ = encrypted_ = false;
  closed_ = true;
  phase_ = Phase::Closed;
  extensions_.clear();
  reader_.Clear();
  data_.Reset();
  held_.clear();
}

void SmtpSession::Fail(int code, std::string text) {
  Drop();
  if (events_ && !quiet_) events_->OnSmtpError(code, text);
  throw Failure{code};
}

void SmtpSession::Refuse(int code, const std::string& text) {
  if (events_ && !quiet_) events_->OnSmtpError(code, text);
  throw Failure{code};
}

void SmtpSession::Refuse(const SmtpReply& reply) {
  // 421: the server is closing the connection.
  if (reply.code == 421) Fail(reply.code, reply.Text());
  Refuse(reply.code, reply.Text());
}

template <class F>
int SmtpSession::Run(F body) {
  if (busy_) {
    // A call from an event pumped inside another call: only Cancel, Disconnect and Close
    // may come from there.
    if (events_) events_->OnSmtpError(smtp::ErrSequence, "another SMTP call is in progress");
    return smtp::ErrSequence;
  }
  ++busy_;
  cancelled_ = false;
  int code = 0;
  try {
    body();
  } catch (const Failure& f) {
    code = f.code;
  }
  --busy_;
  return code;
}

template <class Cond>
void SmtpSession::Wait(Cond done) {
  for (;;) {
    if (cancelled_) Fail(smtp::ErrCancelled, "cancelled");
    if (done()) return;
    if (timedOut_) Fail(smtp::ErrTimeout, "no answer from the server");
    if (deadline_.Expired()) Fail(smtp::ErrTimeout, CommandDeadline::FailureText());
    if (closed_) return;
    Resume();
    WaitForEvents();
    if (events_) events_->OnSmtpProgress();
  }
}

void SmtpSession::Send(const std::string& bytes, bool command) {
  if (!open_ || closed_) Fail(smtp::ErrNotConnected, "not connected");
  if (!reader_.Idle())
    Unsolicited(command ? "reply before its command: " : "reply inside the data: ");
  Arm();
  if (command) deadline_.Start(*St().clock, commandLimitMs);
  socket_.Write(bytes);
}

// Bytes where no reply is due: an answer sent ahead of its command would be taken for that
// command's answer (a recipient or a message counted as accepted that never was).
void SmtpSession::Unsolicited(const char* where) {
  Fail(smtp::ErrProtocol, where + reader_.Peek());
}

void SmtpSession::Resume() {
  if (!paused_ || reader_.Buffered() >= reply_limit::Unread / 2) return;
  paused_ = false;
  socket_.PauseReading(false);
}

SmtpReply SmtpSession::ReadReply() {
  SmtpReply reply;
  bool got = false;
  Wait([&] { return (got = reader_.Next(reply)) || !reader_.Error().empty(); });
  if (got) {
    if (reader_.Idle()) timer_.SetEnabled(false);
    return reply;
  }
  if (!reader_.Error().empty()) Fail(smtp::ErrProtocol, reader_.Error());
  const bool tls = socketError_.rfind("TLS", 0) == 0;
  Fail(tls ? smtp::ErrTls : smtp::ErrConnect,
       socketError_.empty() ? "connection closed by the server" : socketError_);
}

SmtpReply SmtpSession::Command(const std::string& line) {
  Send(line + "\r\n");
  return ReadReply();
}

void SmtpSession::Hello() {
  extensions_.clear();
  SmtpReply r = Command("EHLO " + helloName);
  if (r.code == 250) {
    extensions_ = SmtpExtensions(r);
    return;
  }
  // A server that does not know EHLO answers 500 or 502 (some 5xx else): plain HELO then.
  if (r.code < 500) Fail(r.code, r.Text());
  r = Command("HELO " + helloName);
  if (r.code != 250) Fail(r.code, r.Text());
}

void SmtpSession::StartTlsUpgrade() {
  SmtpReply r = Command("STARTTLS");
  if (r.code != 220) Fail(smtp::ErrTls, "STARTTLS refused: " + r.Text());
  // Anything the server sent after its 220 came before the handshake: never act on it.
  reader_.Clear();
  socket_.StartTls();
  Arm();
  Wait([&] { return encrypted_ || closed_; });
  if (!encrypted_) Fail(smtp::ErrTls, socketError_.empty() ? "TLS handshake failed" : socketError_);
}

int SmtpSession::SmtpConnect(const std::string& host, int port) {
  return Run([&] {
    Drop();
    closed_ = socketUp_ = false;
    socketError_.clear();
    const int p = port > 0 ? port : smtp::DefaultPort;
    const bool byPort = tlsMode == smtp::TlsMode::ByPort;
    const bool implicit = tlsMode == smtp::TlsMode::Implicit || (byPort && p == smtp::TlsPort);
    const bool required =
        tlsMode == smtp::TlsMode::Required || (byPort && p == smtp::SubmissionPort);
    socket_.Open(host, p, implicit);
    open_ = true;
    Arm();
    deadline_.Start(*St().clock, commandLimitMs);  // the greeting, as a command's answer
    Wait([&] { return socketUp_ || closed_; });
    if (implicit) encrypted_ = socketUp_;
    SmtpReply greeting = ReadReply();
    if (greeting.code != 220)
      Fail(greeting.Positive() ? smtp::ErrProtocol : greeting.code, greeting.Text());
    Hello();
    if (!implicit) {
      const bool offered =
          std::find(extensions_.begin(), extensions_.end(), "STARTTLS") != extensions_.end();
      if (offered) {
        StartTlsUpgrade();
        Hello();
      } else if (required) {
        Fail(smtp::ErrTls, "the server does not offer STARTTLS");
      }
    }
    phase_ = Phase::Ready;
  });
}

void SmtpSession::CheckAddress(const std::string& address) {
  // The address goes inside a command line: a line break, a control character or an angle
  // bracket in it would end or change the command.
  for (unsigned char c : address)
    if (c < 0x20 || c == 0x7f || c == '<' || c == '>')
      Refuse(smtp::ErrAddress, "invalid address: " + address.substr(0, 200));
}

int SmtpSession::SmtpSetSender(const std::string& sender) {
  return Run([&] {
    if (phase_ == Phase::Closed) Fail(smtp::ErrNotConnected, "not connected");
    // A message whose data was begun and never ended leaves the server inside DATA.
    if (phase_ == Phase::Data) Fail(smtp::ErrSequence, "the previous message was not ended");
    CheckAddress(sender);
    if (phase_ == Phase::Envelope) {
      SmtpReply r = Command("RSET");
      if (r.code != 250) Fail(r.code, r.Text());
      phase_ = Phase::Ready;
    }
    dataRefusal_ = {};
    SmtpReply r = Command("MAIL FROM:<" + sender + ">");
    if (r.code / 100 != 2) Refuse(r);
    phase_ = Phase::Envelope;
  });
}

void SmtpSession::SmtpAddRecipient(const std::string& address) {
  Run([&] {
    if (phase_ == Phase::Closed) Fail(smtp::ErrNotConnected, "not connected");
    if (phase_ != Phase::Envelope) Refuse(smtp::ErrSequence, "no sender given");
    if (address.empty()) Refuse(smtp::ErrAddress, "empty recipient address");
    CheckAddress(address);
    SmtpReply r = Command("RCPT TO:<" + address + ">");
    if (r.code / 100 != 2) Refuse(r);
  });
}

void SmtpSession::StartData() {
  if (dataRefusal_.code) Refuse(dataRefusal_);
  if (phase_ == Phase::Closed) Fail(smtp::ErrNotConnected, "not connected");
  if (phase_ == Phase::Ready) Refuse(smtp::ErrSequence, "no sender given");
  if (phase_ == Phase::Data) return;
  SmtpReply r = Command("DATA");
  if (r.code != 354) {
    if (r.Positive()) Fail(smtp::ErrProtocol, "unexpected reply to DATA: " + r.Text());
    dataRefusal_ = r;
    Refuse(r);
  }
  data_.Reset();
  held_.clear();
  phase_ = Phase::Data;
}

void SmtpSession::SmtpWriteData(const std::string& text) {
  Run([&] {
    StartData();
    auto lost = [&] {
      // A server that gives up inside the data may have said why before it closed.
      SmtpReply last;
      if (reader_.Next(last)) Fail(last.code, last.Text());
      Fail(smtp::ErrConnect, "connection lost during the message data" +
                                 (socketError_.empty() ? std::string() : ": " + socketError_));
    };
    if (closed_) lost();
    // The newest piece waits for the next one or for the final ".": the end of the data and
    // the "." then leave in one write, and no lone "." waits behind the data the server has
    // not yet acknowledged (Nagle's algorithm against the server's delayed ACK).
    std::string ready = std::exchange(held_, data_.Encode(text));
    if (!ready.empty()) Send(ready, false);
    // No answer comes before the final ".": let the socket report a lost connection now.
    PumpEvents();
    if (cancelled_) Fail(smtp::ErrCancelled, "cancelled");
    if (closed_) lost();
    if (deadline_.Expired()) Fail(smtp::ErrTimeout, CommandDeadline::FailureText());
    if (!reader_.Idle()) Unsolicited("reply inside the data: ");
  });
}

int SmtpSession::SmtpEndMessage() {
  return Run([&] {
    StartData();
    std::string last = std::exchange(held_, std::string());
    Send(last + data_.Finish(), false);
    phase_ = Phase::Ready;
    SmtpReply r = ReadReply();
    if (r.code / 100 != 2) Refuse(r);
  });
}

int SmtpSession::SmtpDisconnect() {
  if (busy_) {
    // From an event pumped inside a call: that call fails.
    cancelled_ = true;
    Drop();
    return smtp::ErrCancelled;
  }
  if (phase_ == Phase::Closed) {
    Drop();
    return smtp::ErrNotConnected;
  }
  if (phase_ == Phase::Data) {
    // QUIT would be taken for message text; closing makes the server drop the message.
    Drop();
    return smtp::ErrSequence;
  }
  quiet_ = true;
  int code = Run([&] {
    SmtpReply r = Command("QUIT");
    if (r.code != 221) throw Failure{r.code};
  });
  quiet_ = false;
  Drop();
  return code;
}

void SmtpSession::SmtpClose() {
  if (busy_) cancelled_ = true;
  Drop();
}

void SmtpSession::SmtpCancel() {
  if (!busy_) return;
  cancelled_ = true;
  Drop();
}

void SmtpSession::OnSocketConnected() { socketUp_ = true; }

void SmtpSession::OnSocketEncrypted() { encrypted_ = true; }

void SmtpSession::OnSocketData(const std::string& bytes) {
  reader_.Feed(bytes);
  received_ += bytes.size();
  if (!paused_ && reader_.Buffered() > reply_limit::Unread) {
    paused_ = true;
    socket_.PauseReading(true);
  }
  Arm();
}

void SmtpSession::OnSocketClosed() {
  closed_ = true;
  if (socketError_.empty()) socketError_ = "connection closed by the server";
}

void SmtpSession::OnSocketError(const std::string& text) {
  closed_ = true;
  socketError_ = text;
}

bool SmtpSession::OnSocketUntrusted(const TlsPeerInfo& peer) {
  return trustStore && AcceptUntrustedCertificate(peer, *trustStore, ui);
}

}  // namespace zvl
