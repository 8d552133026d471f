#pragma once
// The finger socket on the system's sockets, driven by Qt's event loop. It tells an orderly
// close from a reset (QTcpSocket reports both as the remote host closing), so an answer cut
// by a reset is never taken for a whole one. The host is looked up beside the event loop, and
// each of its addresses is tried in turn.
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "stats/finger_socket.h"
#include "stats/qt_host_resolver.h"

namespace zvl {

class QtFingerSocket : public QObject, public FingerSocket {
  Q_OBJECT
 public:
  explicit QtFingerSocket(QObject* parent = nullptr);
  ~QtFingerSocket() override;

  void SetEvents(FingerSocketEvents* events) override { events_ = events; }
  // Looks hosts up through `resolver` from now on (tests); it must outlive this socket.
  void UseResolver(HostResolver& resolver) { resolver_ = &resolver; }
  int SocketConnect(const std::string& host, int port) override;
  void SocketTimeout(int ms) override;
  void SocketWrite(const std::string& text) override;
  bool SocketRead(int count, std::string& text) override;
  void SocketDisconnect() override;

 private:
  void Resolved(const std::vector<std::string>& addresses);
  // Starts connecting to the next address; false when none is left.
  bool ConnectNext();
  void CloseSocket();
  void Writable();
  void Readable();
  void Error();
  void DropNotifiers();

  FingerSocketEvents* events_ = nullptr;
  QtHostResolver ownResolver_;
  HostResolver* resolver_ = &ownResolver_;
  std::vector<std::string> addresses_;  // of the host, still to try
  int port_ = 0;
  int fd_ = -1;
  bool connected_ = false;
  QSocketNotifier* readNotifier_ = nullptr;
  QSocketNotifier* writeNotifier_ = nullptr;
  QTimer timeout_;
};

}  // namespace zvl
