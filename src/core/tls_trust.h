#pragma once
// The trust store kept in the program data: the fingerprints the user trusted, separated by
// blanks, in PData(TrustedCertificates); saved with the program data.
#include "platform/tls.h"
#include "platform/ui.h"

namespace zvl {

class SettingsTrustStore : public TlsTrustStore {
 public:
  bool IsTrusted(const std::string& fingerprint) const override;
  void Trust(const std::string& fingerprint) override;
};

// The decision for an unverified certificate: trusted before, or trusted now by the user's
// explicit Yes (then stored). A name mismatch is refused without asking.
bool AcceptUntrustedCertificate(const TlsPeerInfo& peer, TlsTrustStore& store, Ui* ui);

}  // namespace zvl
