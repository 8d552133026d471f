#include "core/tls_trust.h"

#include <sstream>
#include <vector>

#include "core/lang_ids.h"
#include "core/language.h"
#include "core/state.h"
#include "core/util_text.h"

namespace zvl {

namespace {

std::string Entry(const TlsPeerInfo& peer) {
  return Lower(peer.host) + ":" + std::to_string(peer.port) + "=" + peer.fingerprint;
}

std::vector<std::string> Entries() {
  std::istringstream in(St().PData[PD::TrustedCertificates]);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

void Store(const std::vector<std::string>& entries) {
  std::string cell;
  for (const auto& e : entries) cell += (cell.empty() ? "" : " ") + e;
  St().PData[PD::TrustedCertificates] = cell;
}

}  // namespace

bool SettingsTrustStore::IsTrusted(const TlsPeerInfo& peer) {
  if (peer.fingerprint.empty()) return false;
  std::vector<std::string> entries = Entries();
  const std::string entry = Entry(peer);
  for (const auto& e : entries)
    if (e == entry) return true;
  // An entry of the older form (a fingerprint alone) goes to the first server that shows it.
  for (auto& e : entries)
    if (e == peer.fingerprint) {
      e = entry;
      Store(entries);
      return true;
    }
  return false;
}

void SettingsTrustStore::Trust(const TlsPeerInfo& peer) {
  if (peer.fingerprint.empty() || IsTrusted(peer)) return;
  std::vector<std::string> entries = Entries();
  entries.push_back(Entry(peer));
  Store(entries);
}

bool AcceptUntrustedCertificate(const TlsPeerInfo& peer, TlsTrustStore& store, Ui* ui) {
  if (peer.nameMismatch || peer.fingerprint.empty()) return false;
  if (store.IsTrusted(peer)) return true;
  if (!ui) return false;
  std::string text = Lang(LangId::CertificateNotVerified) + " " + peer.host + ":" +
                     std::to_string(peer.port) + "\r\n";
  if (peer.expired) text += Lang(LangId::CertificateExpired) + "\r\n";
  text += peer.errors + "\r\n\r\n" + Lang(LangId::CertificateFingerprint) + "\r\n" +
          peer.fingerprint + "\r\n\r\n" + Lang(LangId::TrustCertificateForServer);
  if (ui->MsgBox(text, mb::YesNo | mb::Exclamation | mb::DefaultButton2,
                 Lang(LangId::CertificateTitle)) != mb::Yes)
    return false;
  store.Trust(peer);
  return true;
}

}  // namespace zvl
