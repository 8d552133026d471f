#pragma once
// Certificates the user trusted once, by their SHA-256 fingerprint. A network layer asks it
// when a server's certificate does not chain to a trusted authority (a self-signed server);
// a certificate for another host name is never let through this way.
#include <string>

namespace zvl {

class TlsTrustStore {
 public:
  virtual ~TlsTrustStore() = default;
  // fingerprint: lower-case hex of the SHA-256 digest of the certificate (DER).
  virtual bool IsTrusted(const std::string& fingerprint) const = 0;
  virtual void Trust(const std::string& fingerprint) = 0;
};

// What a layer tells about a certificate it could not verify.
struct TlsPeerInfo {
  std::string host;  // as connected to
  int port = 0;
  std::string fingerprint;    // as for TlsTrustStore
  std::string errors;         // the verification errors, for the log line
  bool nameMismatch = false;  // the certificate is for another host
};

}  // namespace zvl
