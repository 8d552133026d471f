#include "core/tls_trust.h"

#include <sstream>

#include "core/state.h"

namespace zvl {

bool SettingsTrustStore::IsTrusted(const std::string& fingerprint) const {
  if (fingerprint.empty()) return false;
  std::istringstream in(St().PData[PD::TrustedCertificates]);
  std::string word;
  while (in >> word)
    if (word == fingerprint) return true;
  return false;
}

void SettingsTrustStore::Trust(const std::string& fingerprint) {
  if (fingerprint.empty() || IsTrusted(fingerprint)) return;
  auto& cell = St().PData[PD::TrustedCertificates];
  cell += (cell.empty() ? "" : " ") + fingerprint;
}

bool AcceptUntrustedCertificate(const TlsPeerInfo& peer, TlsTrustStore& store, Ui* ui) {
  if (peer.nameMismatch || peer.fingerprint.empty()) return false;
  if (store.IsTrusted(peer.fingerprint)) return true;
  if (!ui) return false;
  std::string text = "The certificate of " + peer.host + ":" + std::to_string(peer.port) +
                     " could not be verified:\r\n" + peer.errors +
                     "\r\n\r\nSHA-256 fingerprint:\r\n" + peer.fingerprint +
                     "\r\n\r\nTrust this certificate from now on?";
  if (ui->MsgBox(text, mb::YesNo | mb::Exclamation | mb::DefaultButton2, "Certificate") != mb::Yes)
    return false;
  store.Trust(peer.fingerprint);
  return true;
}

}  // namespace zvl
