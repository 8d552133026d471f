#pragma once
// The NNTP client control: connects, logs in when the server asks, selects groups, scans a
// header over a range and fetches articles, and reports through events, as the news run
// expects of it. It speaks RFC 3977 (which keeps RFC 977's commands) over an NntpSocket.
#include <cstdint>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "mail/reply_limits.h"
#include "news/nntp_reply.h"
#include "news/nntp_socket.h"
#include "platform/timer.h"
#include "platform/tls.h"
#include "platform/ui.h"

namespace zvl {

// State values of the control.
namespace nntp {
constexpr int prcConnecting = 1, prcConnected = 4, prcDisconnecting = 5, prcDisconnected = 6;
// Document states of the document output.
constexpr int icDocBegin = 1, icDocData = 3, icDocError = 4, icDocEnd = 5;
// How the connection is protected.
enum class TlsMode {
  ByPort,    // 563: TLS from the first byte; any other port: STARTTLS when offered
  Implicit,  // TLS from the first byte
  StartTls,  // STARTTLS when the server offers it, else plain
};
}  // namespace nntp

// Raised by an operation the control cannot start (not connected, still busy).
class NntpCallError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct NntpHeader {
  std::string name;
  std::string value;  // as sent: continuation lines stay inside, joined by CR LF
};

// Where and how a document (a header scan, an article) is delivered.
struct NntpDocOutput {
  std::string FileName;  // the body (or the scan lines) go here; "" = not written to a file
  int DocState = 0;
  std::vector<NntpHeader> Headers;  // the article's header fields
  bool Option = true;  // a further option the program sets to false; it has no effect here
};

class NntpEvents {
 public:
  virtual ~NntpEvents() = default;
  virtual void AuthenticateRequest(std::string& userId, std::string& password) = 0;
  virtual void AuthenticateResponse(bool authenticated) = 0;
  virtual void SelectGroup(const std::string& groupName, std::int64_t firstMessage,
                           std::int64_t lastMessage, std::int64_t msgCount) = 0;
  virtual void DocOutput(const NntpDocOutput& doc) = 0;
  virtual void Error(int number, const std::string& description) = 0;
  virtual void Timeout() = 0;
};

class NntpClient : public NntpSocketEvents {
 public:
  NntpClient(NntpSocket& socket, TimerBackend* timers);
  ~NntpClient() override;

  void SetEvents(NntpEvents* events) { events_ = events; }
  // TLS: the mode, and where an unverified certificate may be trusted (both may be null:
  // then such a certificate is refused).
  nntp::TlsMode tlsMode = nntp::TlsMode::ByPort;
  TlsTrustStore* trustStore = nullptr;
  Ui* ui = nullptr;
  // Milliseconds without a byte from the server before Timeout is raised.
  int timeoutMs = 60000;
  // The longest one command (the connection with its log-in, a group, a header scan, an
  // article) may take, bytes arriving or not; beyond it the command fails.
  int commandLimitMs = reply_limit::CommandMs;
  // The largest document (header scan, article) written to a file; a news profile has no size
  // limit of its own.
  std::size_t maxDocumentBytes = std::size_t{64} << 20;

  int RemotePort = 119;
  int State() const { return state_; }
  bool Busy() const { return op_ != Op::None; }
  NntpDocOutput& DocOutput() { return doc_; }

  void Connect(const std::string& remoteHost);
  void Quit();
  void Cancel();
  void SelectGroup(const std::string& groupName);
  void GetArticleHeaders(const std::string& header, const std::string& firstArticle,
                         const std::string& lastArticle);
  void GetArticleByArticleNumber(const std::string& articleNumber);

  // What CAPABILITIES listed (upper case), for the tests and the header scan.
  const std::vector<std::string>& Capabilities() const { return caps_; }

  void OnSocketConnected() override;
  void OnSocketEncrypted() override;
  void OnSocketData(const std::string& bytes) override;
  void OnSocketClosed() override;
  void OnSocketError(const std::string& text) override;
  bool OnSocketUntrusted(const TlsPeerInfo& peer) override;

 private:
  enum class Op { None, Connect, Group, Headers, Article, Quit };
  enum class Step {
    Idle,
    Greeting,
    ModeReader,
    Capabilities,
    CapList,
    StartTls,
    Handshake,
    Command,
    AuthUser,
    AuthPass,
    Block,
    Quitting
  };
  void Begin(Op op, const std::string& command);
  void Send(const std::string& line);
  void HandleLine(std::string& line, bool ended);
  void HandleReply(const NntpReply& r);
  void ConnectStep(const NntpReply& r);
  void CommandReply(const NntpReply& r);
  void AuthReply(const NntpReply& r);
  void StartLogin(Step resume, const std::string& command);
  void BlockLine(std::string& line, bool ended);
  bool Within(std::size_t bytes);
  void BeginBlock();
  void EndBlock();
  void AfterCapabilities();
  void LoginAsked();
  void SendModeReader();
  bool TlsPossible() const;
  void Ready();
  void Fail(int number, const std::string& description, bool closeConnection);
  void Drop();
  void Arm();
  void OnTimer();
  bool HasCap(const std::string& name) const;

  NntpSocket& socket_;
  NntpEvents* events_ = nullptr;
  Timer timer_;
  BoundedLineReader reader_;
  CommandDeadline deadline_;
  std::size_t blockBytes_ = 0;  // of the multi-line reply being read
  bool lineStart_ = true;       // the next piece of the block starts a line
  int state_ = nntp::prcDisconnected;
  Op op_ = Op::None;
  Step step_ = Step::Idle;
  std::string host_;
  std::string command_;  // the command of the operation, sent again after a login
  std::string group_;
  std::vector<std::string> caps_;
  bool capsKnown_ = false;    // caps_ holds the list of the current (plain or TLS) session
  bool readerDone_ = false;   // MODE READER was answered
  bool loginWanted_ = false;  // a login was asked for while TLS was still to be tried
  bool tlsProbe_ = false;     // STARTTLS sent without knowing the capabilities
  bool tlsRefused_ = false;   // ... and refused: the server has no TLS
  NntpDocOutput doc_;
  std::unique_ptr<std::ofstream> out_;
  Step resumeStep_ = Step::Idle;  // where a login returns to
  std::string resend_;            // the command refused with 480, sent again after it
  bool loggedIn_ = false;
  std::string pending_password_;  // between AUTHINFO USER and PASS only
  bool headerPart_ = false;
};

}  // namespace zvl
