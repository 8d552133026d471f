#pragma once
// The POP3 connection: the shared client socket on QSslSocket.
#include "mail/pop3_socket.h"
#include "platform/qt_tls_socket.h"

namespace zvl {

using QtPopSocket = QtTlsSocket;

}  // namespace zvl
