// The client socket of the mail and news protocols against a listener on loopback.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTcpServer>
#include <QTcpSocket>
#include <string>

#include "platform/qt_tls_socket.h"
#include "support/core_app.h"

namespace zvl {
namespace {

struct Events : TlsSocketEvents {
  bool connected = false;
  std::string error;
  void OnSocketConnected() override { connected = true; }
  void OnSocketEncrypted() override {}
  void OnSocketData(const std::string&) override {}
  void OnSocketClosed() override { error = "closed"; }
  void OnSocketError(const std::string& text) override { error = text; }
  bool OnSocketUntrusted(const TlsPeerInfo&) override { return false; }
};

// This process's TCP socket whose own port is `port`, or -1.
int SocketOnLocalPort(int port) {
  for (int fd = 0; fd < 4096; ++fd) {
    sockaddr_in a{};
    socklen_t n = sizeof a;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) != 0 || a.sin_family != AF_INET)
      continue;
    if (ntohs(a.sin_port) == port) return fd;
  }
  return -1;
}

// The SMTP, POP3 and NNTP clients write whole commands and wait for the answer: a command
// held back by Nagle's algorithm until the server's delayed ACK of the bytes before it costs
// some 40 ms each time, so the connection goes without it.
TEST(QtTlsSocket, TheConnectionSendsWithoutNagleDelay) {
  test::CoreApp();
  QTcpServer server;
  ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
  Events events;
  QtTlsSocket socket;
  socket.SetEvents(&events);
  socket.Open("127.0.0.1", server.serverPort(), false);
  QDeadlineTimer limit(10000);
  while (!(events.connected && server.hasPendingConnections()) && events.error.empty() &&
         !limit.hasExpired())
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
  ASSERT_TRUE(events.connected) << events.error;
  ASSERT_TRUE(server.hasPendingConnections());
  QTcpSocket* peer = server.nextPendingConnection();
  const int fd = SocketOnLocalPort(peer->peerPort());
  ASSERT_GE(fd, 0) << "the client's end of the connection";
  int on = 0;
  socklen_t size = sizeof on;
  ASSERT_EQ(getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, &size), 0);
  EXPECT_NE(on, 0);
}

}  // namespace
}  // namespace zvl
