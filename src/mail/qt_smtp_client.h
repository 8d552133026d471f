#pragma once
// The SMTP client the program sends through: the conversation on the shared client socket
// (QSslSocket). The lead window keeps one for the whole run.
#include <memory>
#include <string>
#include <vector>

#include "mail/smtp_session.h"

namespace zvl {

// trustStore and ui decide on a certificate that does not verify (both may be null: then it
// is refused); extraCaFiles are further trusted authorities (tests bring their own).
std::unique_ptr<SmtpSession> MakeQtSmtpClient(TimerBackend* timers, TlsTrustStore* trustStore,
                                              Ui* ui,
                                              const std::vector<std::string>& extraCaFiles = {});

}  // namespace zvl
