#pragma once
// The SMTP connection the send loop drives. Calls "block": they run the event loop until the
// server has answered, raising OnSmtpProgress meanwhile, so the window stays live (Abort, the
// queue commands and timers run inside a call). Every refusal or failure also arrives as
// OnSmtpError with the server's code (or a local code) and text. SmtpCancel may be called from
// inside OnSmtpProgress: the blocking call in progress then returns a failure.
#include <string>

namespace zvl {

class SmtpEvents {
 public:
  virtual ~SmtpEvents() = default;
  virtual void OnSmtpError(int code, const std::string& text) = 0;
  virtual void OnSmtpProgress() = 0;
};

class SmtpClient {
 public:
  virtual ~SmtpClient() = default;
  virtual void SetEvents(SmtpEvents* events) = 0;
  // 0 = connected and greeted (EHLO/HELO done, TLS set up where the port asks for it).
  virtual int SmtpConnect(const std::string& host, int port) = 0;
  // QUIT; non-zero when the connection did not end cleanly.
  virtual int SmtpDisconnect() = 0;
  virtual void SmtpClose() = 0;
  virtual void SmtpCancel() = 0;
  // MAIL FROM; 0 = accepted.
  virtual int SmtpSetSender(const std::string& sender) = 0;
  // RCPT TO; a refusal arrives as OnSmtpError.
  virtual void SmtpAddRecipient(const std::string& address) = 0;
  // Message data as given (DATA is sent before the first piece; dot-stuffing and line ends
  // are the client's job).
  virtual void SmtpWriteData(const std::string& text) = 0;
  // The final "."; 0 only on a 2xx reply.
  virtual int SmtpEndMessage() = 0;
};

}  // namespace zvl
