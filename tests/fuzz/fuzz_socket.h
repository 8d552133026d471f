#pragma once
// A server made of the fuzz input for the protocol clients: the bytes are handed over in pieces
// of a fixed size, one each time the client writes or opens the connection; past the end the
// server closes the connection.
#include <string>

#include "platform/tls_socket.h"

namespace zvl::fuzz {

class FuzzSocket : public TlsSocket {
 public:
  FuzzSocket(std::string bytes, std::size_t piece) : bytes_(std::move(bytes)), piece_(piece) {}
  void SetEvents(TlsSocketEvents* e) override { events_ = e; }
  void Open(const std::string&, int, bool) override {
    if (!events_) return;
    events_->OnSocketConnected();
    Deliver();
  }
  void StartTls() override {
    if (events_) events_->OnSocketEncrypted();
  }
  bool Encrypted() const override { return false; }
  void Write(const std::string&) override { Deliver(); }
  void Close() override {}
  // The next piece, or the end of the connection.
  void Deliver() {
    if (!events_) return;
    if (pos_ >= bytes_.size()) {
      events_->OnSocketClosed();
      return;
    }
    std::string piece = bytes_.substr(pos_, piece_);
    pos_ += piece.size();
    events_->OnSocketData(piece);
  }

 private:
  TlsSocketEvents* events_ = nullptr;
  std::string bytes_;
  std::size_t piece_;
  std::size_t pos_ = 0;
};

}  // namespace zvl::fuzz
