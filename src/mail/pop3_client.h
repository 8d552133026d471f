#pragma once
// The POP3 client control (RFC 1939) the mail retrieval drives. Its operations block the
// caller the way the retrieval expects of them and let window events run meanwhile, so a
// pumped event may call PopCancel. The conversation runs over a PopSocket; every wait ends
// after `timeoutMs` without a byte from the server, and every command (a message's whole
// transfer included) after `commandLimitMs`, however the server paces its bytes. A status
// line is at most reply_limit::Line long, a multi-line reply read raw (TOP, CAPA, LIST) at
// most reply_limit::Reply; a message's text may have lines of any length. A reply that comes
// before its command was sent is a protocol error.
#include <stdexcept>
#include <string>
#include <vector>

#include "mail/pop3_reply.h"
#include "mail/pop3_socket.h"
#include "mail/reply_limits.h"
#include "platform/timer.h"
#include "platform/tls.h"
#include "platform/ui.h"

namespace zvl {

namespace pop3 {
// Error codes the control reports through OnPopError.
constexpr int ErrConnect = 1, ErrTimeout = 2, ErrServer = 3, ErrProtocol = 4, ErrTls = 5,
              ErrCancelled = 6, ErrNotConnected = 7;
enum class TlsMode {
  ByPort,    // 995: TLS from the first byte; any other port: STLS when the server offers it
  Implicit,  // TLS from the first byte
  StartTls,  // STLS when the server offers it, else plain
};
constexpr int DefaultPort = 110, TlsPort = 995;
}  // namespace pop3

// A failed operation, with the number and text that OnPopError was given.
class PopFailure : public std::runtime_error {
 public:
  PopFailure(int code, const std::string& text) : std::runtime_error(text), code(code) {}
  int code;
};

class PopEvents {
 public:
  virtual ~PopEvents() = default;
  virtual void OnPopError(int code, const std::string& text) = 0;
};

class PopClient : public PopSocketEvents {
 public:
  PopClient(PopSocket& socket, TimerBackend* timers);
  ~PopClient() override;

  void SetEvents(PopEvents* events) { events_ = events; }
  pop3::TlsMode tlsMode = pop3::TlsMode::ByPort;
  // Where an unverified certificate may be trusted (both null: such a certificate is refused).
  TlsTrustStore* trustStore = nullptr;
  Ui* ui = nullptr;
  int timeoutMs = 60000;
  int commandLimitMs = reply_limit::CommandMs;

  // Logs in; 0 when logged in, else the error code (OnPopError has been raised). Port 0 is
  // the standard port.
  int PopConnect(const std::string& host, int port, const std::string& user,
                 const std::string& password);
  // STAT: the number of waiting messages. Throws PopFailure.
  long PopMessageCount();
  // A raw command line; its status line is then PopReplyLine, a multi-line reply is read
  // with PopReadRaw. Throws PopFailure when no reply comes.
  void PopSendCommand(const std::string& command);
  // The status text after "+OK " ("-ERR " and its text for a refusal).
  const std::string& PopReplyLine() const { return replyLine_; }
  // Up to `max` characters of the pending multi-line reply (dot-stuffing undone, the final
  // "." dropped); `more` while more of it is pending.
  std::string PopReadRaw(int max, bool& more, bool& connected);
  // RETR: starts the transfer; the size the server announced, 0 when it gave none.
  long PopRetrieve(int message);
  // The next block of the message being retrieved: `blockLength` characters, fewer only in
  // the last block. `connected` turns false when the connection ended before the message did.
  std::string PopReadLine(int blockLength, bool& connected);
  void PopDelete(int message);
  // QUIT (the server carries out the deletions) and disconnect; harmless when not connected.
  // True when the server answered QUIT with +OK: only then are the deletions done.
  bool PopQuit();
  // Aborts whatever the control does; safe from an event pumped inside an operation.
  void PopCancel();
  bool Connected() const { return connected_; }

  void OnSocketConnected() override;
  void OnSocketEncrypted() override;
  void OnSocketData(const std::string& bytes) override;
  void OnSocketClosed() override;
  void OnSocketError(const std::string& text) override;
  bool OnSocketUntrusted(const TlsPeerInfo& peer) override;

 private:
  void Send(const std::string& line);
  PopStatus Command(const std::string& line);
  PopStatus ReadStatus();
  // Waits for the next line; false when the connection ended first. With `ended`, a line of a
  // message's text: a long one comes in parts, `ended` false for all but the last.
  bool NextLine(std::string& line, bool* ended = nullptr);
  void ReadCapabilities(bool& stls);
  void CountRaw(std::size_t bytes);
  void StartBlock(bool pending, bool raw);
  void FillBlock(std::size_t max);
  std::string TakeBlock(std::size_t max);
  void DrainBlock();
  template <class Cond>
  void WaitFor(Cond done);
  [[noreturn]] void Fail(int code, const std::string& text);
  // A refusal that leaves the conversation standing (the next command may be sent).
  [[noreturn]] void Refuse(int code, const std::string& text);
  void Drop();
  void Arm();
  void StartTlsUpgrade();

  PopSocket& socket_;
  PopEvents* events_ = nullptr;
  Timer timer_;
  BoundedLineReader reader_;
  CommandDeadline deadline_;
  std::string host_;
  int port_ = 0;
  bool open_ = false;
  bool socketUp_ = false;     // the socket reported the connection standing
  bool quiet_ = false;        // PopQuit: its failures are not reported
  std::size_t received_ = 0;  // the socket stands (between Open and a close)
  bool connected_ = false;    // logged in
  bool encrypted_ = false;
  bool closed_ = false;  // the server closed or the socket failed
  bool timedOut_ = false;
  bool cancelled_ = false;
  std::string socketError_;
  std::string replyLine_;
  bool blockPending_ = false;  // a multi-line reply is being read
  bool lineStart_ = true;      // its next byte begins a line
  bool rawReply_ = false;      // it is kept in memory by the caller: reply_limit::Reply holds
  std::size_t rawBytes_ = 0;   // how much of it came so far
  bool paused_ = false;        // the socket was asked to stop reading
  std::string block_;          // unstuffed text of it not handed out yet
};

}  // namespace zvl
