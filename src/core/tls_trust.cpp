#include "core/tls_trust.h"

#include <sstream>
#include <vector>

#include "core/lang_ids.h"
#include "core/language.h"
#include "core/state.h"
#include "core/util_text.h"

namespace zvl {

namespace {

// "host:port=": the start of every entry of one server.
std::string Server(const TlsPeerInfo& peer) {
  return Lower(peer.host) + ":" + std::to_string(peer.port) + "=";
}

std::string Entry(const TlsPeerInfo& peer) { return Server(peer) + peer.fingerprint; }

bool IsFor(const std::string& entry, const std::string& server) {
  return entry.compare(0, server.size(), server) == 0;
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

// Makes entries[at] this server's entry and drops any other it had: a server has one trusted
// certificate, so the one it replaced is not let through again.
void PutServerEntry(std::vector<std::string>& entries, std::size_t at, const TlsPeerInfo& peer) {
  const std::string server = Server(peer);
  entries[at] = Entry(peer);
  std::vector<std::string> kept;
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (i == at || !IsFor(entries[i], server)) kept.push_back(entries[i]);
  Store(kept);
}

std::string ServerName(const TlsPeerInfo& peer) {
  return peer.host + ":" + std::to_string(peer.port);
}

// What the layer found wrong with the certificate, after the question's first line.
std::string Findings(const TlsPeerInfo& peer) {
  std::string text;
  if (peer.expired) text += Lang(LangId::CertificateExpired) + "\r\n";
  return text + peer.errors + "\r\n\r\n";
}

std::string FirstContactQuestion(const TlsPeerInfo& peer) {
  return Lang(LangId::CertificateNotVerified) + " " + ServerName(peer) + "\r\n" + Findings(peer) +
         Lang(LangId::CertificateFingerprint) + "\r\n" + peer.fingerprint + "\r\n\r\n" +
         Lang(LangId::TrustCertificateForServer);
}

// A changed certificate is how an interception looks, as well as a renewal: the user sees
// both fingerprints, to compare with what the server's operator publishes.
std::string ChangedQuestion(const TlsPeerInfo& peer, const std::string& before) {
  return Lang(LangId::CertificateChanged) + " " + ServerName(peer) + "\r\n" + Findings(peer) +
         Lang(LangId::FingerprintTrustedBefore) + "\r\n" + before + "\r\n\r\n" +
         Lang(LangId::FingerprintShownNow) + "\r\n" + peer.fingerprint + "\r\n\r\n" +
         Lang(LangId::CertificateChangeMeaning) + "\r\n\r\n" +
         Lang(LangId::TrustChangedCertificate);
}

}  // namespace

bool SettingsTrustStore::IsTrusted(const TlsPeerInfo& peer) {
  if (peer.fingerprint.empty()) return false;
  std::vector<std::string> entries = Entries();
  const std::string entry = Entry(peer);
  for (const auto& e : entries)
    if (e == entry) return true;
  // An entry of the older form (a fingerprint alone) goes to the first server that shows it.
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (entries[i] == peer.fingerprint) {
      PutServerEntry(entries, i, peer);
      return true;
    }
  return false;
}

std::string SettingsTrustStore::TrustedFingerprint(const TlsPeerInfo& peer) {
  const std::string server = Server(peer);
  std::string fingerprint;
  // An older program could trust several for one server; the last one was trusted last.
  for (const auto& e : Entries())
    if (IsFor(e, server)) fingerprint = e.substr(server.size());
  return fingerprint;
}

void SettingsTrustStore::Trust(const TlsPeerInfo& peer) {
  if (peer.fingerprint.empty() || IsTrusted(peer)) return;
  std::vector<std::string> entries = Entries();
  entries.emplace_back();
  PutServerEntry(entries, entries.size() - 1, peer);
}

bool AcceptUntrustedCertificate(const TlsPeerInfo& peer, TlsTrustStore& store, Ui* ui) {
  if (peer.nameMismatch || peer.fingerprint.empty()) return false;
  if (store.IsTrusted(peer)) return true;
  if (!ui) return false;
  const std::string before = store.TrustedFingerprint(peer);
  const std::string text =
      before.empty() ? FirstContactQuestion(peer) : ChangedQuestion(peer, before);
  if (ui->MsgBox(text, mb::YesNo | mb::Exclamation | mb::DefaultButton2,
                 Lang(LangId::CertificateTitle)) != mb::Yes)
    return false;
  store.Trust(peer);
  return true;
}

}  // namespace zvl
