#pragma once
// The socket the finger client talks through, with the operations and events of the socket
// control it relies on. The real one is QtFingerSocket (qt_finger_socket.h).
#include <string>

namespace zvl {

class FingerSocketEvents {
 public:
  virtual ~FingerSocketEvents() = default;
  virtual void OnSocketConnect() = 0;
  virtual void OnSocketRead(int count) = 0;
  virtual void OnSocketClose() = 0;  // the peer closed the connection in order
  virtual void OnSocketError() = 0;  // refused, reset, timed out
};

class FingerSocket {
 public:
  virtual ~FingerSocket() = default;
  virtual void SetEvents(FingerSocketEvents* events) = 0;
  // Starts connecting to host:port: 0 when connecting has started.
  virtual int SocketConnect(const std::string& host, int port) = 0;
  virtual void SocketTimeout(int ms) = 0;  // 0: none
  virtual void SocketWrite(const std::string& text) = 0;
  // The next received bytes (at most count); false when reading failed.
  virtual bool SocketRead(int count, std::string& text) = 0;
  virtual void SocketDisconnect() = 0;
};

}  // namespace zvl
