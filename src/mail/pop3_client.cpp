/*
 * Runs a blocking POP3 dialogue over an event-driven socket: the socket callbacks record what
 * happened, and the command methods wait until the recorded state lets them go on. PopConnect must
 * succeed before the mailbox commands can be used. PopRetrieve and PopSendCommand can open a
 * multi-line reply, which the caller then takes in pieces; the next command drains the rest first,
 * so that its own status line is the next one read. Fail closes the connection and throws
 * PopFailure, which PopConnect turns into a return code and PopQuit swallows.
 */
#include "mail/pop3_client.h"

#include <cstdlib>

#include "core/state.h"
#include "core/tls_trust.h"

namespace zvl {

namespace {

long LeadingNumber(const std::string& text) { return std::strtol(text.c_str(), nullptr, 10); }

}  // namespace

PopClient::PopClient(PopSocket& socket, TimerBackend* timers)
    : socket_(socket), timer_(timers, [this] { timedOut_ = true; }) {
  socket_.SetEvents(this);
}

// The events are detached first, so that closing the socket cannot call back into an object being
// destroyed.
PopClient::~PopClient() {
  socket_.SetEvents(nullptr);
  timer_.SetEnabled(false);
  socket_.Close();
}

// Restarts the silence limit and forgets an earlier expiry; a timeout of zero or less leaves only
// the command deadline.
void PopClient::Arm() {
  timedOut_ = false;
  if (timeoutMs <= 0) return;
  timer_.SetInterval(timeoutMs);
  timer_.SetEnabled(true);
}

// The condition is tested first, so an answer that is already there wins over a timeout. A closed
// connection returns normally, which is why callers check afterwards whether they got what they
// waited for.
template <class Cond>
void PopClient::WaitFor(Cond done) {
  while (!done()) {
    if (cancelled_) Fail(pop3::ErrCancelled, "cancelled");
    if (timedOut_) Fail(pop3::ErrTimeout, "no answer from the server");
    if (deadline_.Expired()) Fail(pop3::ErrTimeout, CommandDeadline::FailureText());
    if (closed_) return;
    WaitForEvents();
  }
}

void PopClient::Drop() {
  timer_.SetEnabled(false);
  deadline_.Stop();
  socket_.Close();
  open_ = connected_ = encrypted_ = paused_ = false;
  closed_ = true;
  blockPending_ = false;
  reader_.Clear();
  block_.clear();
}

void PopClient::Fail(int code, const std::string& text) {
  Drop();
  if (events_ && !quiet_) events_->OnPopError(code, text);
  throw PopFailure(code, text);
}

// Unlike Fail, this leaves the connection open, so the session can go on after a refused RETR.
void PopClient::Refuse(int code, const std::string& text) {
  if (events_ && !quiet_) events_->OnPopError(code, text);
  throw PopFailure(code, text);
}

void PopClient::Send(const std::string& line) {
  if (!open_ || closed_) Fail(pop3::ErrNotConnected, "not connected");
  // What is there already answers nothing we asked: a server that says "+OK" to PASS before
  // it was sent would log in whatever the password.
  if (reader_.Pending()) Fail(pop3::ErrProtocol, "reply before its command: " + reader_.Peek());
  Arm();
  // The timer restarts whenever data arrives, but this deadline does not, so a server that
  // trickles bytes still runs out of time.
  deadline_.Start(*St().clock, commandLimitMs);
  socket_.Write(line + "\r\n");
}

// With `ended` a long line may come in pieces; without it only whole lines are returned. Lines
// already buffered are still handed out after the connection closes, and false means that none is
// left.
bool PopClient::NextLine(std::string& line, bool* ended) {
  for (;;) {
    if (deadline_.Expired()) Fail(pop3::ErrTimeout, CommandDeadline::FailureText());
    const bool got = ended ? reader_.NextPiece(line, *ended) : reader_.Next(line);
    if (reader_.Failed()) Fail(pop3::ErrProtocol, BoundedLineReader::FailureText());
    // Reading resumes only below half the limit that paused it, so the socket is not switched on
    // and off around one value.
    if (paused_ && reader_.Buffered() < reply_limit::Unread / 2) {
      paused_ = false;
      socket_.PauseReading(false);
    }
    if (got) return true;
    if (closed_) return false;
    const std::size_t before = received_;
    WaitFor([&] { return received_ != before || closed_; });
  }
}

void PopClient::CountRaw(std::size_t bytes) {
  rawBytes_ += bytes;
  if (rawReply_ && rawBytes_ > reply_limit::Reply) Fail(pop3::ErrProtocol, "reply too long");
}

PopStatus PopClient::ReadStatus() {
  std::string line;
  if (!NextLine(line)) {
    bool tls = socketError_.rfind("TLS", 0) == 0;
    Fail(tls ? pop3::ErrTls : pop3::ErrConnect,
         socketError_.empty() ? "connection closed by the server" : socketError_);
  }
  auto status = ParsePopStatus(line);
  if (!status) Fail(pop3::ErrProtocol, "unexpected reply: " + line.substr(0, 200));
  return *status;
}

PopStatus PopClient::Command(const std::string& line) {
  Send(line);
  return ReadStatus();
}

// `max` is a target, not a cap. With max 10 and lines of 6 characters, the block grows to 8 and
// then 16 bytes; TakeBlock hands out 10 and keeps 6 for the next call.
void PopClient::FillBlock(std::size_t max) {
  while (blockPending_ && block_.size() < max) {
    std::string piece;
    bool ended = true;
    if (!NextLine(piece, &ended)) {
      // The connection ended inside the reply.
      blockPending_ = false;
      connected_ = false;
      break;
    }
    // Only a piece at the start of a line can be the end mark or carry a stuffed dot; a dot that
    // opens a later piece of a long line is content.
    if (lineStart_ && UnstuffPopLine(piece)) {
      blockPending_ = false;
      break;
    }
    CountRaw(piece.size() + 2);
    block_ += piece;
    if (ended) block_ += "\r\n";
    lineStart_ = ended;
  }
}

void PopClient::DrainBlock() {
  while (blockPending_) {
    // The target lies above the present size, as FillBlock would otherwise read nothing and the
    // loop would never end.
    FillBlock(block_.size() + 65536);
    block_.clear();
  }
  block_.clear();
}

void PopClient::StartTlsUpgrade() {
  PopStatus st = Command("STLS");
  if (!st.ok) Fail(pop3::ErrTls, "STLS refused: " + st.text);
  // Bytes that came in before the handshake were not encrypted; dropping them keeps them from
  // being read as replies of the encrypted session.
  reader_.Clear();
  socket_.StartTls();
  Arm();
  WaitFor([&] { return encrypted_ || closed_; });
  if (!encrypted_) Fail(pop3::ErrTls, socketError_.empty() ? "TLS handshake failed" : socketError_);
}

void PopClient::ReadCapabilities(bool& stls) {
  // A server that refuses CAPA is not an error; `stls` just stays as it was.
  if (!Command("CAPA").ok) return;
  std::size_t total = 0;
  for (std::string line;;) {
    if (!NextLine(line)) Fail(pop3::ErrConnect, "connection closed by the server");
    if (UnstuffPopLine(line)) return;
    if ((total += line.size() + 2) > reply_limit::Reply) Fail(pop3::ErrProtocol, "reply too long");
    if (line == "STLS" || line.rfind("STLS ", 0) == 0) stls = true;
  }
}

int PopClient::PopConnect(const std::string& host, int port, const std::string& user,
                          const std::string& password) {
  Drop();
  // Drop leaves closed_ set, so the flags are cleared after it, or the first wait would end at
  // once.
  cancelled_ = closed_ = socketUp_ = false;
  socketError_.clear();
  host_ = host;
  port_ = port > 0 ? port : pop3::DefaultPort;
  const bool implicit = tlsMode == pop3::TlsMode::Implicit ||
                        (tlsMode == pop3::TlsMode::ByPort && port_ == pop3::TlsPort);
  try {
    socket_.Open(host_, port_, implicit);
    open_ = true;
    Arm();
    deadline_.Start(*St().clock, commandLimitMs);
    WaitFor([&] { return socketUp_ || closed_; });
    PopStatus greeting = ReadStatus();
    if (!greeting.ok) Fail(pop3::ErrServer, greeting.text);
    // The upgrade comes before USER and PASS, so that where the server offers STLS the password is
    // sent encrypted.
    if (!implicit) {
      bool stls = false;
      ReadCapabilities(stls);
      if (stls) StartTlsUpgrade();
    }
    PopStatus st = Command("USER " + user);
    if (st.ok) st = Command("PASS " + password);
    if (!st.ok) Fail(pop3::ErrServer, st.text);
    connected_ = true;
    return 0;
  } catch (const PopFailure& f) {
    return f.code;
  }
}

long PopClient::PopMessageCount() {
  if (!connected_) Fail(pop3::ErrNotConnected, "not connected");
  DrainBlock();
  PopStatus st = Command("STAT");
  if (!st.ok) Fail(pop3::ErrServer, st.text);
  // A reply text of "3 1200" gives 3: the number ends at the blank, and a text without a leading
  // number gives 0.
  return LeadingNumber(st.text);
}

void PopClient::PopSendCommand(const std::string& command) {
  if (!connected_) Fail(pop3::ErrNotConnected, "not connected");
  DrainBlock();
  PopStatus st = Command(command);
  // A refusal is no failure here; it is kept as a reply line for the caller, and no block is
  // opened for it.
  replyLine_ = st.ok ? st.text : "-ERR " + st.text;
  StartBlock(st.ok && PopCommandIsMultiLine(command), true);
}

void PopClient::StartBlock(bool pending, bool raw) {
  blockPending_ = pending;
  lineStart_ = true;
  rawReply_ = raw;
  rawBytes_ = 0;
}

std::string PopClient::TakeBlock(std::size_t max) {
  FillBlock(max);
  std::string piece = block_.substr(0, max);
  block_.erase(0, piece.size());
  return piece;
}

std::string PopClient::PopReadRaw(int max, bool& more, bool& connected) {
  std::string piece = TakeBlock(static_cast<std::size_t>(max > 0 ? max : 1));
  more = blockPending_ || !block_.empty();
  connected = connected_;
  return piece;
}

long PopClient::PopRetrieve(int message) {
  if (!connected_) Fail(pop3::ErrNotConnected, "not connected");
  DrainBlock();
  PopStatus st = Command("RETR " + std::to_string(message));
  if (!st.ok) Refuse(pop3::ErrServer, st.text);
  StartBlock(true, false);
  long size = LeadingNumber(st.text);
  return size > 0 ? size : 0;
}

std::string PopClient::PopReadLine(int blockLength, bool& connected) {
  std::string block = TakeBlock(static_cast<std::size_t>(blockLength > 0 ? blockLength : 1));
  connected = connected_;
  return block;
}

void PopClient::PopDelete(int message) {
  if (!connected_) Fail(pop3::ErrNotConnected, "not connected");
  DrainBlock();
  PopStatus st = Command("DELE " + std::to_string(message));
  // A refused deletion ends the session without QUIT, and in POP3 the server removes marked
  // messages only after QUIT.
  if (!st.ok) Fail(pop3::ErrServer, st.text);
}

bool PopClient::PopQuit() {
  if (!open_) return false;
  // Errors while quitting are not reported to the event handler; the result is true only when the
  // server confirmed QUIT.
  quiet_ = true;
  bool done = false;
  try {
    if (connected_ && !closed_) {
      DrainBlock();
      done = Command("QUIT").ok;
    }
  } catch (const PopFailure&) {
    // Quitting ends the connection either way.
  }
  quiet_ = false;
  Drop();
  return done;
}

void PopClient::PopCancel() {
  // Set along with the close, because a wait in progress tests it before closed_ and so reports a
  // cancel rather than a lost connection.
  cancelled_ = true;
  Drop();
}

void PopClient::OnSocketConnected() { socketUp_ = true; }

void PopClient::OnSocketEncrypted() { encrypted_ = true; }

void PopClient::OnSocketData(const std::string& bytes) {
  reader_.Feed(bytes);
  received_ += bytes.size();
  if (!paused_ && reader_.Buffered() > reply_limit::Unread) {
    paused_ = true;
    socket_.PauseReading(true);
  }
  Arm();
}

void PopClient::OnSocketClosed() {
  closed_ = true;
  // An error text recorded earlier says more than this one and is kept.
  if (socketError_.empty()) socketError_ = "connection closed by the server";
}

void PopClient::OnSocketError(const std::string& text) {
  closed_ = true;
  socketError_ = text;
}

bool PopClient::OnSocketUntrusted(const TlsPeerInfo& peer) {
  // Without a trust store the certificate is turned down and nobody is asked.
  return trustStore && AcceptUntrustedCertificate(peer, *trustStore, ui);
}

}  // namespace zvl
