#pragma once
// The connection the NNTP client talks through: the shared client socket (QtNntpSocket in
// qt_nntp_socket.h is the real one; tests use a fake that records what the client writes).
#include "platform/tls_socket.h"

namespace zvl {

using NntpSocketEvents = TlsSocketEvents;
using NntpSocket = TlsSocket;

}  // namespace zvl
