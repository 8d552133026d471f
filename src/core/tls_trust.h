#pragma once
// The trust store kept in the program data, PData(TrustedCertificates), saved with it: one
// entry per trusted server, "host:port=fingerprint" (the host in lower case), entries
// separated by blanks.
//
// An older program kept bare fingerprints, each trusted for whatever server showed it. Such an
// entry is honoured once more, for the first server that shows its certificate, and from then
// on belongs to that server alone: an upgrade neither drops the user's trust (the server they
// trusted goes on working without a question) nor leaves a certificate trusted everywhere (any
// other server showing it is asked about). The host-name check applies as always.
#include "platform/tls.h"
#include "platform/ui.h"

namespace zvl {

class SettingsTrustStore : public TlsTrustStore {
 public:
  bool IsTrusted(const TlsPeerInfo& peer) override;
  std::string TrustedFingerprint(const TlsPeerInfo& peer) override;
  void Trust(const TlsPeerInfo& peer) override;
};

// The decision for an unverified certificate: trusted before for this server, or trusted now
// by the user's explicit Yes (then stored for it, in place of any it had). A name mismatch is
// refused without asking. The question names an expired certificate as expired; a server
// that shows another certificate than the one trusted for it gets a question of its own,
// naming the change and both fingerprints. No is the default of both.
bool AcceptUntrustedCertificate(const TlsPeerInfo& peer, TlsTrustStore& store, Ui* ui);

}  // namespace zvl
