#pragma once
// A client connection on QSslSocket. Certificates are checked against the system's
// authorities plus the extra ones given (tests bring their own), and against the host name;
// an unverified certificate goes to the client's OnSocketUntrusted, a name mismatch too (the
// client refuses it). Nothing here skips the check.
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QSslError>
#include <QSslSocket>
#include <string>
#include <vector>

#include "platform/tls_socket.h"

namespace zvl {

class QtTlsSocket : public QObject, public TlsSocket {
  Q_OBJECT
 public:
  // extraCaFiles: PEM files of further trusted authorities.
  explicit QtTlsSocket(const std::vector<std::string>& extraCaFiles = {},
                       QObject* parent = nullptr);
  ~QtTlsSocket() override;

  void SetEvents(TlsSocketEvents* events) override { events_ = events; }
  void Open(const std::string& host, int port, bool tls) override;
  void StartTls() override;
  bool Encrypted() const override { return socket_ && socket_->isEncrypted(); }
  void Write(const std::string& bytes) override;
  void Close() override;
  void PauseReading(bool paused) override;

 private:
  void ReadAvailable();
  void MakeSocket();
  void OnSslErrors(const QList<QSslError>& errors);
  TlsSocketEvents* events_ = nullptr;
  QSslSocket* socket_ = nullptr;
  QList<QSslCertificate> extraCa_;
  std::string host_;
  int port_ = 0;
  bool implicitTls_ = false;
  bool startedTls_ = false;
  bool failed_ = false;
  bool paused_ = false;
};

}  // namespace zvl
