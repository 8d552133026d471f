#include "news/nntp_client.h"

#include <algorithm>
#include <sstream>

#include "core/state.h"
#include "core/tls_trust.h"
#include "core/util_text.h"

namespace zvl {

namespace {

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

bool NoArticles(int code) { return code == 420 || code == 423; }

}  // namespace

NntpClient::NntpClient(NntpSocket& socket, TimerBackend* timers)
    : socket_(socket), timer_(timers, [this] { OnTimer(); }) {
  socket_.SetEvents(this);
}

NntpClient::~NntpClient() {
  socket_.SetEvents(nullptr);
  socket_.Close();
}

// --- operations ---

void NntpClient::Connect(const std::string& remoteHost) {
  if (state_ != nntp::prcDisconnected) throw NntpCallError("The connection is already open");
  host_ = remoteHost;
  caps_.clear();
  loggedIn_ = false;
  capsKnown_ = readerDone_ = loginWanted_ = tlsProbe_ = tlsRefused_ = false;
  reader_.Clear();
  state_ = nntp::prcConnecting;
  op_ = Op::Connect;
  step_ = Step::Greeting;
  deadline_.Start(*St().clock, commandLimitMs);
  bool tls =
      tlsMode == nntp::TlsMode::Implicit || (tlsMode == nntp::TlsMode::ByPort && RemotePort == 563);
  Arm();
  socket_.Open(remoteHost, RemotePort, tls);
}

void NntpClient::Quit() {
  if (state_ == nntp::prcDisconnected) return;
  if (state_ != nntp::prcConnected || Busy()) return Drop();
  op_ = Op::Quit;
  step_ = Step::Quitting;
  state_ = nntp::prcDisconnecting;
  Arm();
  Send("QUIT");
}

void NntpClient::Cancel() {
  if (Busy()) Drop();
}

void NntpClient::SelectGroup(const std::string& groupName) {
  group_ = groupName;
  Begin(Op::Group, "GROUP " + groupName);
}

void NntpClient::GetArticleHeaders(const std::string& header, const std::string& firstArticle,
                                   const std::string& lastArticle) {
  // HDR where the server lists it; XHDR (the older name) everywhere else.
  std::string verb = HasCap("HDR") ? "HDR " : "XHDR ";
  Begin(Op::Headers, verb + header + " " + firstArticle + "-" + lastArticle);
}

void NntpClient::GetArticleByArticleNumber(const std::string& articleNumber) {
  Begin(Op::Article, "ARTICLE " + articleNumber);
}

void NntpClient::Begin(Op op, const std::string& command) {
  if (state_ != nntp::prcConnected) throw NntpCallError("Not connected to the news server");
  if (Busy()) throw NntpCallError("The news server is still busy with the last request");
  if (command.find_first_of("\r\n") != std::string::npos)
    throw NntpCallError("Invalid argument: " + command);
  op_ = op;
  step_ = Step::Command;
  command_ = command;
  doc_.Headers.clear();
  doc_.DocState = nntp::icDocBegin;
  deadline_.Start(*St().clock, commandLimitMs);
  Arm();
  Send(command);
}

void NntpClient::Send(const std::string& line) { socket_.Write(line + "\r\n"); }

bool NntpClient::HasCap(const std::string& name) const {
  for (const auto& c : caps_)
    if (c == name || c.rfind(name + " ", 0) == 0) return true;
  return false;
}

// --- replies ---

void NntpClient::OnSocketConnected() { Arm(); }

void NntpClient::OnSocketEncrypted() {
  // What the server said before the handshake no longer counts (RFC 4642): its capabilities
  // are asked again, and any bytes that came in the clear are gone.
  reader_.Clear();
  caps_.clear();
  capsKnown_ = loginWanted_ = false;
  step_ = Step::Capabilities;
  Arm();
  Send("CAPABILITIES");
}

void NntpClient::OnSocketData(const std::string& bytes) {
  if (state_ == nntp::prcDisconnected) return;
  // Between the server's yes to STARTTLS and the end of the handshake nothing in the clear is
  // taken: a prefix put there would pass for the first protected line.
  if (step_ == Step::Handshake) return;
  if (deadline_.Expired()) return Fail(0, CommandDeadline::FailureText(), true);
  Arm();
  reader_.Feed(bytes);
  std::string line;
  while (state_ != nntp::prcDisconnected) {
    // A body line written to a file may be of any length: it is taken in pieces. Everything
    // else (status lines, headers, capabilities) must fit the line limit.
    bool ended = true;
    const bool body = step_ == Step::Block && !headerPart_;
    const bool got = body ? reader_.NextPiece(line, ended) : reader_.Next(line);
    if (reader_.Failed()) return Fail(0, BoundedLineReader::FailureText(), true);
    if (!got) return;
    HandleLine(line, ended);
  }
}

void NntpClient::HandleLine(std::string& line, bool ended) {
  if (step_ == Step::Block || step_ == Step::CapList) return BlockLine(line, ended);
  auto reply = ParseNntpReply(line);
  if (!reply) return Fail(0, "Unexpected answer from the news server: " + line, true);
  HandleReply(*reply);
}

void NntpClient::HandleReply(const NntpReply& r) {
  switch (step_) {
    case Step::Greeting:
    case Step::ModeReader:
    case Step::Capabilities:
    case Step::StartTls: return ConnectStep(r);
    case Step::AuthUser:
    case Step::AuthPass: return AuthReply(r);
    case Step::Command: return CommandReply(r);
    case Step::Quitting: return Drop();
    default: return;  // nothing is waited for: a stray line is ignored
  }
}

void NntpClient::ConnectStep(const NntpReply& r) {
  if (r.code == 480 && (step_ == Step::ModeReader || step_ == Step::Capabilities))
    return LoginAsked();
  switch (step_) {
    case Step::Greeting:
      if (r.code != 200 && r.code != 201) return Fail(r.code, r.text, true);
      return SendModeReader();
    case Step::ModeReader:
      // Servers that know no MODE READER answer 500 or 501 and serve readers anyway.
      if (r.code != 200 && r.code != 201 && r.code != 500 && r.code != 501)
        return Fail(r.code, r.text, true);
      readerDone_ = true;
      step_ = Step::Capabilities;
      return Send("CAPABILITIES");
    case Step::Capabilities:
      caps_.clear();
      if (r.code == 101) {
        step_ = Step::CapList;
        return;
      }
      return AfterCapabilities();
    case Step::StartTls:
      if (r.code != 382) {
        // A STARTTLS asked for on the chance: refused, there is no TLS to wait for.
        if (!tlsProbe_) return Fail(r.code, "STARTTLS refused: " + r.text, true);
        tlsRefused_ = true;
        return StartLogin(Step::Capabilities, "CAPABILITIES");
      }
      step_ = Step::Handshake;
      reader_.Clear();
      return socket_.StartTls();
    default: return;
  }
}

bool NntpClient::TlsPossible() const {
  if (socket_.Encrypted() || tlsMode == nntp::TlsMode::Implicit || tlsRefused_ || loggedIn_)
    return false;
  return !capsKnown_ || HasCap("STARTTLS");
}

// The server asks for a login before the connection stands. The password goes out only where
// no TLS can be had: first the capabilities tell whether STARTTLS is offered.
void NntpClient::LoginAsked() {
  const bool modeReader = step_ == Step::ModeReader;
  if (!TlsPossible()) return StartLogin(step_, modeReader ? "MODE READER" : "CAPABILITIES");
  loginWanted_ = true;
  if (modeReader) {
    step_ = Step::Capabilities;
    return Send("CAPABILITIES");
  }
  // Even the capabilities are refused: STARTTLS is asked for on the chance.
  tlsProbe_ = true;
  step_ = Step::StartTls;
  Send("STARTTLS");
}

void NntpClient::SendModeReader() {
  step_ = Step::ModeReader;
  Send("MODE READER");
}

void NntpClient::AfterCapabilities() {
  capsKnown_ = true;
  if (TlsPossible()) {
    tlsProbe_ = false;
    step_ = Step::StartTls;
    return Send("STARTTLS");
  }
  if (loginWanted_ && !readerDone_) {  // MODE READER was refused for want of a login
    loginWanted_ = false;
    return StartLogin(Step::ModeReader, "MODE READER");
  }
  if (!readerDone_) return SendModeReader();
  Ready();
}

void NntpClient::Ready() {
  state_ = nntp::prcConnected;
  op_ = Op::None;
  step_ = Step::Idle;
  timer_.SetEnabled(false);
  deadline_.Stop();
}

void NntpClient::StartLogin(Step resume, const std::string& command) {
  if (loggedIn_) return Fail(480, "The news server asks for a login again", false);
  resumeStep_ = resume;
  resend_ = command;
  std::string user, password;
  if (events_) events_->AuthenticateRequest(user, password);
  step_ = Step::AuthUser;
  Send("AUTHINFO USER " + user);
  pending_password_ = password;
  std::fill(password.begin(), password.end(), '\0');
}

void NntpClient::AuthReply(const NntpReply& r) {
  if (step_ == Step::AuthUser && r.code == 381) {
    step_ = Step::AuthPass;
    Send("AUTHINFO PASS " + pending_password_);
    std::fill(pending_password_.begin(), pending_password_.end(), '\0');
    pending_password_.clear();
    return;
  }
  std::fill(pending_password_.begin(), pending_password_.end(), '\0');
  pending_password_.clear();
  if (r.code == 281) {
    loggedIn_ = true;
    step_ = resumeStep_;
    if (events_) events_->AuthenticateResponse(true);
    return Send(resend_);
  }
  // Refused: the operation ends without an Error event; a refused connection is closed.
  bool connecting = op_ == Op::Connect;
  if (connecting)
    Drop();
  else {
    op_ = Op::None;
    step_ = Step::Idle;
    timer_.SetEnabled(false);
  }
  if (events_) events_->AuthenticateResponse(false);
}

void NntpClient::CommandReply(const NntpReply& r) {
  if (r.code == 480) return StartLogin(Step::Command, command_);
  switch (op_) {
    case Op::Group: {
      if (r.code != 211) return Fail(r.code, r.text, false);
      std::istringstream in(r.text);
      std::int64_t count = 0, first = 0, last = 0;
      std::string name;
      in >> count >> first >> last >> name;
      op_ = Op::None;
      step_ = Step::Idle;
      timer_.SetEnabled(false);
      deadline_.Stop();
      if (events_) events_->SelectGroup(name.empty() ? group_ : name, first, last, count);
      return;
    }
    case Op::Headers:
      if (r.code == 221 || r.code == 225) return BeginBlock();
      if (NoArticles(r.code)) {  // an empty range: an empty scan, not a failure
        BeginBlock();
        if (op_ != Op::None) EndBlock();
        return;
      }
      return Fail(r.code, r.text, false);
    case Op::Article:
      if (r.code == 220) return BeginBlock();
      return Fail(r.code, r.text, false);
    default: return;
  }
}

void NntpClient::BeginBlock() {
  headerPart_ = op_ == Op::Article;
  step_ = Step::Block;
  blockBytes_ = 0;
  lineStart_ = true;
  doc_.DocState = nntp::icDocData;
  out_.reset();
  if (doc_.FileName.empty()) return;
  out_ = std::make_unique<std::ofstream>(doc_.FileName, std::ios::binary | std::ios::trunc);
  if (!*out_) {
    out_.reset();
    doc_.DocState = nntp::icDocError;
    Fail(0, "Cannot write " + doc_.FileName, true);
  }
}

void NntpClient::BlockLine(std::string& line, bool ended) {
  const bool atStart = lineStart_;
  lineStart_ = ended;
  const bool end = atStart && UnstuffBlockLine(line);
  if (!end && !Within(line.size() + 2)) return;
  if (step_ == Step::CapList) {
    if (end) return AfterCapabilities();
    caps_.push_back(Upper(Trim(line)));
    return;
  }
  if (end) return EndBlock();
  if (headerPart_) {
    if (line.empty()) {
      headerPart_ = false;
    } else if ((line[0] == ' ' || line[0] == '\t') && !doc_.Headers.empty()) {
      doc_.Headers.back().value += "\r\n" + line;
    } else {
      std::size_t colon = line.find(':');
      NntpHeader h;
      h.name = line.substr(0, colon);
      if (colon != std::string::npos) h.value = TrimLeft(line.substr(colon + 1));
      doc_.Headers.push_back(std::move(h));
    }
    return;
  }
  if (!out_) return;
  *out_ << line;
  if (ended) *out_ << "\r\n";
}

// Counts a line of a multi-line reply: what is kept in memory (a capability list, an
// article's header) may hold reply_limit::Reply bytes, a document written to a file
// maxDocumentBytes. Beyond that the reply fails and the connection ends, since the rest of it
// could not be told from the replies that follow.
bool NntpClient::Within(std::size_t bytes) {
  blockBytes_ += bytes;
  const bool inMemory = step_ == Step::CapList || headerPart_;
  const std::size_t limit = inMemory ? reply_limit::Reply : maxDocumentBytes;
  if (blockBytes_ <= limit) return true;
  Fail(0, "The news server's answer is longer than " + std::to_string(limit) + " bytes", true);
  return false;
}

void NntpClient::EndBlock() {
  bool written = true;
  if (out_) {
    out_->close();
    written = !out_->fail();
    out_.reset();
  }
  if (!written) {
    doc_.DocState = nntp::icDocError;
    return Fail(0, "Cannot write " + doc_.FileName, false);
  }
  doc_.DocState = nntp::icDocEnd;
  op_ = Op::None;
  step_ = Step::Idle;
  timer_.SetEnabled(false);
  deadline_.Stop();
  if (events_) events_->DocOutput(doc_);
}

// --- failures, the end of the connection, the time-out ---

void NntpClient::Fail(int number, const std::string& description, bool closeConnection) {
  if (closeConnection) {
    Drop();
  } else {
    out_.reset();
    op_ = Op::None;
    step_ = Step::Idle;
    timer_.SetEnabled(false);
    deadline_.Stop();
  }
  if (events_) events_->Error(number, description);
}

void NntpClient::Drop() {
  timer_.SetEnabled(false);
  deadline_.Stop();
  out_.reset();
  socket_.Close();
  reader_.Clear();
  state_ = nntp::prcDisconnected;
  op_ = Op::None;
  step_ = Step::Idle;
  std::fill(pending_password_.begin(), pending_password_.end(), '\0');
  pending_password_.clear();
}

void NntpClient::OnSocketClosed() {
  if (state_ == nntp::prcDisconnected) return;
  if (op_ == Op::None || op_ == Op::Quit) return Drop();
  Fail(0, "The news server closed the connection", true);
}

void NntpClient::OnSocketError(const std::string& text) {
  if (state_ == nntp::prcDisconnected) return;
  if (op_ == Op::None || op_ == Op::Quit) return Drop();
  Fail(0, text, true);
}

bool NntpClient::OnSocketUntrusted(const TlsPeerInfo& peer) {
  if (!trustStore) return false;
  // The user's answer may take long: the time-out counts from the answer on.
  bool ok = AcceptUntrustedCertificate(peer, *trustStore, ui);
  Arm();
  return ok;
}

// The idle time-out, re-armed by every byte; never later than the command's own deadline,
// which bytes do not move (a server that drips one byte at a time still comes to an end).
void NntpClient::Arm() {
  long long interval = timeoutMs;
  if (deadline_.Running()) interval = std::min(interval, deadline_.LeftMs());
  timer_.SetInterval(static_cast<int>(std::max<long long>(interval, 1)));
  timer_.SetEnabled(true);
}

void NntpClient::OnTimer() {
  timer_.SetEnabled(false);
  if (op_ == Op::None) return;
  if (deadline_.Expired()) return Fail(0, CommandDeadline::FailureText(), true);
  bool quitting = op_ == Op::Quit;
  Drop();
  if (!quitting && events_) events_->Timeout();
}

}  // namespace zvl
