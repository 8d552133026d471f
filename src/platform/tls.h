#pragma once
// Certificates the user trusted once, each for one server (host and port), by its SHA-256
// fingerprint. A network layer asks it when a server's certificate does not chain to a trusted
// authority (a self-signed server); a certificate for another host name is never let through
// this way.
#include <string>

namespace zvl {

// What a layer tells about a certificate it could not verify.
struct TlsPeerInfo {
  std::string host;  // as connected to
  int port = 0;
  std::string fingerprint;    // lower-case hex of the SHA-256 digest of the certificate (DER)
  std::string errors;         // the verification errors, for the log line
  bool nameMismatch = false;  // the certificate is for another host
  bool expired = false;       // the certificate's time is over
};

class TlsTrustStore {
 public:
  virtual ~TlsTrustStore() = default;
  // Whether the user trusted this certificate for this server.
  virtual bool IsTrusted(const TlsPeerInfo& peer) = 0;
  // The fingerprint the user trusted for this server (host and port), whatever certificate it
  // shows now; empty when none was trusted for it. A server that shows another one has
  // changed its certificate since.
  virtual std::string TrustedFingerprint(const TlsPeerInfo& peer) = 0;
  // Trusts this certificate for this server in place of any it had before: one certificate
  // per server, so a replaced one is not let through any more.
  virtual void Trust(const TlsPeerInfo& peer) = 0;
};

}  // namespace zvl
