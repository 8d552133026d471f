#pragma once
// The connection the POP3 client talks through: the shared client socket (QtPopSocket in
// qt_pop3_socket.h is the real one; tests use a fake that records what the client writes).
#include "platform/tls_socket.h"

namespace zvl {

using PopSocketEvents = TlsSocketEvents;
using PopSocket = TlsSocket;

}  // namespace zvl
