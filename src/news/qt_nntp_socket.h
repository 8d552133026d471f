#pragma once
// The NNTP connection: the shared client socket on QSslSocket.
#include "news/nntp_socket.h"
#include "platform/qt_tls_socket.h"

namespace zvl {

using QtNntpSocket = QtTlsSocket;

}  // namespace zvl
