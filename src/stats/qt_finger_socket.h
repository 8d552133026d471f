#pragma once
// The finger socket on the system's sockets, driven by Qt's event loop. It tells an orderly
// close from a reset (QTcpSocket reports both as the remote host closing), so an answer cut
// by a reset is never taken for a whole one.
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <memory>

#include "stats/finger_socket.h"

namespace zvl {

class QtFingerSocket : public QObject, public FingerSocket {
  Q_OBJECT
 public:
  explicit QtFingerSocket(QObject* parent = nullptr);
  ~QtFingerSocket() override;

  void SetEvents(FingerSocketEvents* events) override { events_ = events; }
  int SocketConnect(const std::string& host, int port) override;
  void SocketTimeout(int ms) override;
  void SocketWrite(const std::string& text) override;
  bool SocketRead(int count, std::string& text) override;
  void SocketDisconnect() override;

 private:
  void Writable();
  void Readable();
  void Error();
  void DropNotifiers();

  FingerSocketEvents* events_ = nullptr;
  int fd_ = -1;
  bool connected_ = false;
  QSocketNotifier* readNotifier_ = nullptr;
  QSocketNotifier* writeNotifier_ = nullptr;
  QTimer timeout_;
};

}  // namespace zvl
