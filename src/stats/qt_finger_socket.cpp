/*
 * Runs one non-blocking TCP connection and reports its progress through events_. SocketConnect
 * starts the lookup, Resolved stores the addresses and ConnectNext tries them in order; Writable
 * learns whether an attempt succeeded, and Readable then reports data, an orderly close or a
 * failure. The timer ends in the same Error path. After a close or an error the descriptor stays
 * open until SocketDisconnect or a new SocketConnect.
 */
#include "stats/qt_finger_socket.h"

#include <fcntl.h>
#include <netdb.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace zvl {

QtFingerSocket::QtFingerSocket(QObject* parent) : QObject(parent) {
  timeout_.setSingleShot(true);
  connect(&timeout_, &QTimer::timeout, this, [this] { Error(); });
}

QtFingerSocket::~QtFingerSocket() {
  // Cleared first, so that teardown cannot call a listener that is already gone.
  events_ = nullptr;
  SocketDisconnect();
}

int QtFingerSocket::SocketConnect(const std::string& host, int port) {
  SocketDisconnect();
  // Only an empty host fails here; later failures arrive through OnSocketError.
  if (host.empty()) return 1;
  port_ = port;
  resolver_->Lookup(host,
                    [this](const std::vector<std::string>& addresses) { Resolved(addresses); });
  return 0;
}

void QtFingerSocket::Resolved(const std::vector<std::string>& addresses) {
  addresses_ = addresses;
  if (!ConnectNext()) Error();
}

bool QtFingerSocket::ConnectNext() {
  CloseSocket();
  while (!addresses_.empty()) {
    std::string address = addresses_.front();
    // Removed before it is tried, so an address is used once and the loop ends.
    addresses_.erase(addresses_.begin());
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;  // an address: nothing is looked up here
    addrinfo* found = nullptr;
    std::string service = std::to_string(port_);
    if (getaddrinfo(address.c_str(), service.c_str(), &hints, &found) != 0) continue;
    int fd = ::socket(found->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    int rc = fd < 0 ? -1 : ::connect(fd, found->ai_addr, found->ai_addrlen);
    // A non-blocking connect normally returns -1 with EINPROGRESS, and Writable gets the outcome
    // later. errno is read before freeaddrinfo, which might change it.
    bool started = fd >= 0 && (rc == 0 || errno == EINPROGRESS);
    freeaddrinfo(found);
    if (!started) {
      if (fd >= 0) ::close(fd);
      continue;
    }
    fd_ = fd;
    writeNotifier_ = new QSocketNotifier(fd_, QSocketNotifier::Write, this);
    connect(writeNotifier_, &QSocketNotifier::activated, this, [this] { Writable(); });
    return true;
  }
  return false;
}

void QtFingerSocket::Writable() {
  if (fd_ < 0 || connected_) return;
  // A connected socket is writable nearly all the time, so an enabled notifier would keep firing.
  writeNotifier_->setEnabled(false);
  int error = 0;
  socklen_t len = sizeof error;
  getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &len);
  if (error != 0) {
    if (!ConnectNext()) Error();  // refused on this address: the next one
    return;
  }
  connected_ = true;
  readNotifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
  connect(readNotifier_, &QSocketNotifier::activated, this, [this] { Readable(); });
  if (events_) events_->OnSocketConnect();
}

void QtFingerSocket::Readable() {
  if (fd_ < 0) return;
  int waiting = 0;
  if (ioctl(fd_, FIONREAD, &waiting) == 0 && waiting > 0) {
    if (events_) events_->OnSocketRead(waiting);
    return;
  }
  // Nothing waiting: either the peer closed in order (0) or the connection broke (-1).
  char probe;
  // MSG_PEEK leaves the byte queued, so SocketRead can still fetch it.
  ssize_t got = ::recv(fd_, &probe, 1, MSG_PEEK);
  if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
  if (got > 0) {
    if (events_) events_->OnSocketRead(1);
    return;
  }
  if (got == 0) {
    // A closed peer leaves the socket readable, so without dropping the notifiers the close would
    // be reported again and again.
    timeout_.stop();
    DropNotifiers();
    if (events_) events_->OnSocketClose();
  } else {
    Error();
  }
}

void QtFingerSocket::Error() {
  timeout_.stop();
  DropNotifiers();
  if (events_) events_->OnSocketError();
}

void QtFingerSocket::SocketTimeout(int ms) {
  if (ms > 0)
    timeout_.start(ms);
  else
    timeout_.stop();
}

void QtFingerSocket::SocketWrite(const std::string& text) {
  std::size_t sent = 0;
  while (fd_ >= 0 && sent < text.size()) {
    // MSG_NOSIGNAL makes a broken connection return an error instead of raising SIGPIPE, which
    // would end the program.
    ssize_t n = ::send(fd_, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;  // a query line fits the socket's buffer; a failure shows on reading
    sent += static_cast<std::size_t>(n);
  }
}

bool QtFingerSocket::SocketRead(int count, std::string& text) {
  text.clear();
  if (fd_ < 0 || count <= 0) return false;
  // count is an upper limit: asked for 100 with 40 received, text ends up 40 long.
  text.resize(static_cast<std::size_t>(count));
  ssize_t got = ::recv(fd_, text.data(), text.size(), 0);
  if (got <= 0) {
    text.clear();
    return false;
  }
  text.resize(static_cast<std::size_t>(got));
  return true;
}

void QtFingerSocket::DropNotifiers() {
  // This can run inside a notifier's own signal, so the object is disabled now and deleted later
  // through the event loop.
  for (QSocketNotifier** n : {&readNotifier_, &writeNotifier_}) {
    if (*n) {
      (*n)->setEnabled(false);
      (*n)->deleteLater();
      *n = nullptr;
    }
  }
}

void QtFingerSocket::CloseSocket() {
  // Notifiers go before the descriptor closes, because the system may give its number to another
  // file.
  DropNotifiers();
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  connected_ = false;
}

void QtFingerSocket::SocketDisconnect() {
  timeout_.stop();
  // Without this, a late answer could open a connection after the disconnect.
  resolver_->Cancel();
  addresses_.clear();
  CloseSocket();
}

}  // namespace zvl
