#include "platform/qt_tls_socket.h"

#include <QCryptographicHash>
#include <QSslConfiguration>

namespace zvl {

namespace {

// The most the socket takes from the system at a time: past it, the server waits.
constexpr qint64 kReadChunk = 256 * 1024;

}  // namespace

QtTlsSocket::QtTlsSocket(const std::vector<std::string>& extraCaFiles, QObject* parent)
    : QObject(parent) {
  for (const auto& f : extraCaFiles)
    extraCa_ += QSslCertificate::fromPath(QString::fromStdString(f), QSsl::Pem);
}

QtTlsSocket::~QtTlsSocket() {
  events_ = nullptr;
  Close();
}

void QtTlsSocket::MakeSocket() {
  Close();
  socket_ = new QSslSocket(this);
  QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
  auto cas = conf.caCertificates();
  cas += extraCa_;
  conf.setCaCertificates(cas);
  conf.setPeerVerifyMode(QSslSocket::VerifyPeer);
  socket_->setSslConfiguration(conf);
  socket_->setPeerVerifyName(QString::fromStdString(host_));
  connect(socket_, &QSslSocket::connected, this, [this] {
    // Every client on this socket writes whole commands and then waits for the answer: a
    // short command held back by Nagle's algorithm until the server's delayed ACK of the
    // bytes before it costs some 40 ms each time. (The option needs the connected socket.)
    socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    if (!implicitTls_ && events_) events_->OnSocketConnected();
  });
  connect(socket_, &QSslSocket::encrypted, this, [this] {
    if (!events_) return;
    if (implicitTls_ && !startedTls_)
      events_->OnSocketConnected();
    else
      events_->OnSocketEncrypted();
  });
  socket_->setReadBufferSize(kReadChunk);
  connect(socket_, &QSslSocket::readyRead, this, &QtTlsSocket::ReadAvailable);
  connect(socket_, &QSslSocket::sslErrors, this, &QtTlsSocket::OnSslErrors);
  connect(socket_, &QSslSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
    if (!socket_ || failed_) return;
    failed_ = true;
    std::string text = socket_->errorString().toStdString();
    if (e == QAbstractSocket::RemoteHostClosedError) {
      // The last bytes come before the close, held back or not.
      paused_ = false;
      ReadAvailable();
      if (events_ && socket_) events_->OnSocketClosed();
    } else if (events_) {
      events_->OnSocketError(text);
    }
  });
}

void QtTlsSocket::ReadAvailable() {
  if (!socket_ || paused_) return;
  QByteArray data = socket_->readAll();
  if (events_ && !data.isEmpty()) events_->OnSocketData(data.toStdString());
}

void QtTlsSocket::PauseReading(bool paused) {
  if (paused_ == paused) return;
  paused_ = paused;
  // What arrived while paused raised its readyRead already: hand it over from the loop.
  if (!paused_) QMetaObject::invokeMethod(this, &QtTlsSocket::ReadAvailable, Qt::QueuedConnection);
}

void QtTlsSocket::Open(const std::string& host, int port, bool tls) {
  host_ = host;
  port_ = port;
  implicitTls_ = tls;
  startedTls_ = false;
  failed_ = false;
  paused_ = false;
  MakeSocket();
  if (tls)
    socket_->connectToHostEncrypted(QString::fromStdString(host), static_cast<quint16>(port));
  else
    socket_->connectToHost(QString::fromStdString(host), static_cast<quint16>(port));
}

void QtTlsSocket::StartTls() {
  if (!socket_) return;
  startedTls_ = true;
  socket_->startClientEncryption();
}

void QtTlsSocket::OnSslErrors(const QList<QSslError>& errors) {
  if (!socket_) return;
  TlsPeerInfo peer;
  peer.host = host_;
  peer.port = port_;
  QSslCertificate cert = socket_->peerCertificate();
  if (!cert.isNull())
    peer.fingerprint = cert.digest(QCryptographicHash::Sha256).toHex().toStdString();
  for (const auto& e : errors) {
    if (e.error() == QSslError::HostNameMismatch) peer.nameMismatch = true;
    if (e.error() == QSslError::CertificateExpired) peer.expired = true;
    if (!peer.errors.empty()) peer.errors += "; ";
    peer.errors += e.errorString().toStdString();
  }
  bool accept = events_ && events_->OnSocketUntrusted(peer);
  if (accept) {
    socket_->ignoreSslErrors(errors);
    return;
  }
  // The handshake fails with these errors; the text says why.
  failed_ = true;
  socket_->abort();
  if (events_) events_->OnSocketError("TLS: " + peer.errors);
}

void QtTlsSocket::Write(const std::string& bytes) {
  if (socket_) socket_->write(bytes.data(), static_cast<qint64>(bytes.size()));
}

void QtTlsSocket::Close() {
  if (!socket_) return;
  QSslSocket* s = socket_;
  socket_ = nullptr;
  s->disconnect(this);
  s->abort();
  s->deleteLater();
}

}  // namespace zvl
