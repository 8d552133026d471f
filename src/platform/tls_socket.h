#pragma once
// The connection a line-protocol client (NNTP, POP3) talks through. The real one is
// QtTlsSocket (qt_tls_socket.h, QSslSocket); tests use a fake that records what the client
// writes.
#include <string>

#include "platform/tls.h"

namespace zvl {

class TlsSocketEvents {
 public:
  virtual ~TlsSocketEvents() = default;
  virtual void OnSocketConnected() = 0;  // the connection stands (after the handshake for TLS)
  virtual void OnSocketEncrypted() = 0;  // a STARTTLS / STLS handshake is done
  virtual void OnSocketData(const std::string& bytes) = 0;
  virtual void OnSocketClosed() = 0;  // the server closed the connection
  // Refused, reset, a failed handshake or certificate check: the text says which.
  virtual void OnSocketError(const std::string& text) = 0;
  // The server's certificate could not be verified: true lets the handshake go on.
  virtual bool OnSocketUntrusted(const TlsPeerInfo& peer) = 0;
};

class TlsSocket {
 public:
  virtual ~TlsSocket() = default;
  virtual void SetEvents(TlsSocketEvents* events) = 0;
  // Starts connecting; `tls` for a connection that is encrypted from the first byte.
  virtual void Open(const std::string& host, int port, bool tls) = 0;
  // Starts the handshake on the open plain connection (after the server agreed to it).
  virtual void StartTls() = 0;
  virtual bool Encrypted() const = 0;
  virtual void Write(const std::string& bytes) = 0;
  // Closes at once; raises no event.
  virtual void Close() = 0;
  // Stops (true) or resumes handing received bytes to OnSocketData. While stopped the server
  // is held back by the transport's flow control, so a client reading slower than a server
  // sends never holds more than it asked for. A socket that cannot hold back ignores it.
  virtual void PauseReading(bool paused) { (void)paused; }
};

}  // namespace zvl
