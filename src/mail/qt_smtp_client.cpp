/*
 * Builds an SMTP session that owns its TLS socket; the trust store and ui stay the caller's and
 * must live as long as the session uses them.
 */
#include "mail/qt_smtp_client.h"

#include "platform/qt_tls_socket.h"

namespace zvl {

std::unique_ptr<SmtpSession> MakeQtSmtpClient(TimerBackend* timers, TlsTrustStore* trustStore,
                                              Ui* ui,
                                              const std::vector<std::string>& extraCaFiles) {
  auto session = std::make_unique<SmtpSession>(std::make_unique<QtTlsSocket>(extraCaFiles), timers);
  session->trustStore = trustStore;
  session->ui = ui;
  return session;
}

}  // namespace zvl
