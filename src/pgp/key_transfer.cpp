#include "pgp/key_transfer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <stdexcept>

#include "core/address_helpers.h"
#include "core/dos_runner.h"
#include "core/language.h"
#include "core/main_window.h"
#include "core/shell_quote.h"
#include "core/state.h"
#include "core/util.h"
#include "core/window_menus.h"
#include "pgp/key_choice.h"
#include "pgp/key_list.h"
#include "pgp/mix_keys.h"
#include "pgp/mix_list.h"
#include "pgp/spgp.h"
#include "pgp/spgp_context.h"
#include "pgp/spgp_engine.h"
#include "platform/files.h"

namespace zvl {

namespace {

constexpr std::int32_t kKeyBufferSize = 16384;
constexpr char kCrLf[] = "\r\n";
constexpr int kLogGeneral = 4;
constexpr int kTextKeyAdded = 740, kTextKeyChanged = 741;

bool UsesPgpProgram() { return SafeVal(St().PData[PD::PgpBackEnd]) == 0; }

std::string WorkFolder() { return StripTrailingBackslash(St().PData[PD::WorkFolder]); }

bool StartsWithKeyIdPrefix(const std::string& text) {
  return text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
}

std::string UpToNul(const std::vector<char>& buffer) { return std::string(buffer.data()); }

std::string LibraryErrorText(std::int32_t code) {
  if (code == kSpgpKeyNotFound) return Lang(581);
  std::vector<char> msg(256);
  spgpgeterrorstring(code, msg.data(), static_cast<std::int32_t>(msg.size()));
  return UpToNul(msg);
}

std::string ReadWholeFile(const std::string& path) {
  std::string bytes;
  if (!ReadFileBytes(path, bytes)) throw std::runtime_error(std::strerror(errno));
  return bytes;
}

int Box(const std::string& text, int style, const std::string& title) {
  auto* ui = St().ui;
  return ui ? ui->MsgBox(text, style, title) : mb::OK;
}

std::string ExtractWithLibrary(const std::string& user, std::string key, std::string& errText) {
  if (!StartsWithKeyIdPrefix(key)) {
    key = ExtractAddress(key);
    if (key.size() > 1023) key.resize(1023);
  }
  if (!key.empty()) {
    std::vector<char> buffer(kKeyBufferSize);
    std::int32_t r = spgpkeyexport(key.c_str(), buffer.data(), kKeyBufferSize, 0, 1);
    std::string text = UpToNul(buffer);
    if (r == 0 && text.find("-----BEGIN PGP") != std::string::npos) return text;
  }
  errText = Lang(253) + " " + user;
  return "";
}

std::string ExtractWithProgram(const std::string& user, std::string& errText) {
  std::string key, ring;
  SplitProgramKeyText(user, key, ring);
  const std::string work = WorkFolder();
  const std::string keyFile = work + "/ZVLKey.asc";
  // A key file left behind by an earlier run must never pass for this key.
  DeleteFiles(keyFile);
  std::string command = "pgp +bat -kxa " + ShellQuote(key) + " " + ShellQuote(work + "/ZVLKey");
  if (!ring.empty()) command += " " + ShellQuote(ring);
  std::string output = TempFileName(work);
  const char letter = SafeVal(St().PData[PD::DosWindowMode]) == 1 ? 'P' : 'D';
  RunPgpCommandLine(letter, command, output);
  if (!SafeDir(keyFile).empty()) {
    std::string text = ReadWholeFile(keyFile);
    DeleteFiles(keyFile);
    if (!output.empty()) DeleteFiles(output);
    return text;
  }
  if (!output.empty() && !SafeDir(output).empty()) {
    ShowDosErrorWindow(output, Lang(442) + "\r" + command);
    DeleteFiles(output);
  }
  errText = Lang(252);
  return "";
}

bool ImportWithLibrary(const std::string& file) {
  std::vector<char> buffer(kKeyBufferSize);
  std::int32_t r = spgpkeyimportfile(file.c_str(), buffer.data(), kKeyBufferSize);
  if (r == 0) return true;
  std::string text = LibraryErrorText(r);
  Box(Lang(384) + "\r" + text, mb::OKOnly | mb::Critical, Lang(382));
  return false;
}

void ImportWithProgram(const std::string& file) {
  std::string option;
  int answer = Box(Lang(381), mb::YesNo | mb::Question | mb::DefaultButton1, Lang(382));
  if (answer == mb::Yes) {
    std::string choice = ChooseKey(Lang(383), "");
    if (choice.empty()) return;
    option = " -u " + ShellQuote(KeyTextOf(choice));
  }
  RunPgpCommandLine('P', "pgp " + ShellQuote(file) + option, "");
}

void ImportPgpBlock(const std::string& text) {
  std::string tempFile;
  try {
    tempFile = TempFileName(WorkFolder());
    if (tempFile.empty()) throw std::runtime_error(Lang(26) + " " + WorkFolder());
    std::string error;
    if (!WriteFileAtomic(tempFile, text + kCrLf, &error, 0600)) throw std::runtime_error(error);
    bool imported = ImportKeyFile(tempFile);
    DeleteFiles(tempFile);
    tempFile.clear();
    // A failure has been shown; nothing came in, so there is nothing to report or check.
    if (!imported) return;
    Box(Lang(386), mb::OKOnly | mb::Information, Lang(382));
    if (St().SettingsCheckRunning) return;
    RunCheckSettings("Remailers", true, true);
  } catch (const std::exception& e) {
    Box(Lang(0) + "\r" + e.what(), mb::OKOnly | mb::Critical, "");
    if (!tempFile.empty()) DeleteFiles(tempFile);
  }
}

void ImportMixEntry(const std::string& text) {
  std::string entry = MixKeyEntryOf(text);
  if (entry.empty()) {
    Box(Lang(563), mb::OKOnly | mb::Information, "");
    return;
  }
  bool stored = false;
  try {
    stored = AddMixKey(entry, MixListPath(), MixKeyRingPath(), false);
  } catch (const std::exception&) {
    stored = false;
  }
  if (stored)
    Box(Lang(564), mb::OKOnly | mb::Information, "");
  else
    Box(Lang(565), mb::OKOnly | mb::Exclamation, "");
}

bool StartsWith(const std::string& text, std::size_t at, const std::string& what) {
  return text.compare(at, what.size(), what) == 0;
}

// The state of one key that an import can change: its flags, subkeys, user ids and their
// signatures.
std::string Digest(gpgme_key_t key) {
  std::string d = std::to_string(key->revoked) + std::to_string(key->expired) +
                  std::to_string(key->disabled) + std::to_string(key->invalid) +
                  std::to_string(key->secret) + "|";
  for (gpgme_subkey_t s = key->subkeys; s; s = s->next)
    d += std::string(s->fpr ? s->fpr : "") + ":" + std::to_string(s->revoked) +
         std::to_string(s->expired) + std::to_string(s->secret) + ":" + std::to_string(s->expires) +
         ";";
  for (gpgme_user_id_t u = key->uids; u; u = u->next) {
    d += "|" + std::string(u->uid ? u->uid : "") + ":" + std::to_string(u->revoked) +
         std::to_string(u->invalid);
    for (gpgme_key_sig_t g = u->signatures; g; g = g->next)
      d += "," + std::string(g->keyid ? g->keyid : "") + ":" + std::to_string(g->timestamp) + ":" +
           std::to_string(g->revoked) + std::to_string(g->sig_class);
  }
  return d;
}

// Fingerprint, digest and primary user id of the ring's keys among `fprs`.
struct RingEntry {
  std::string fpr, digest, userId;
};

std::vector<RingEntry> ReadRing(const std::vector<std::string>& fprs) {
  std::vector<RingEntry> out;
  if (fprs.empty()) return out;
  gpg::Context ctx;
  if (ctx.error()) return out;
  gpgme_set_keylist_mode(ctx.get(), GPGME_KEYLIST_MODE_LOCAL | GPGME_KEYLIST_MODE_SIGS |
                                        GPGME_KEYLIST_MODE_WITH_SECRET);
  std::vector<const char*> patterns;
  for (const auto& f : fprs) patterns.push_back(f.c_str());
  patterns.push_back(nullptr);
  if (gpgme_op_keylist_ext_start(ctx.get(), patterns.data(), 0, 0)) return out;
  gpgme_key_t key = nullptr;
  while (gpgme_op_keylist_next(ctx.get(), &key) == 0) {
    if (key->subkeys && key->subkeys->fpr) {
      std::string uid = key->uids && key->uids->uid ? key->uids->uid : "";
      out.push_back({Lower(key->subkeys->fpr), Digest(key), gpg::CleanText(uid)});
    }
    gpgme_key_unref(key);
  }
  gpgme_op_keylist_end(ctx.get());
  return out;
}

}  // namespace

std::string KeyTextOf(const std::string& user) { return LeftOf(user, "   "); }

void SplitProgramKeyText(const std::string& user, std::string& key, std::string& keyRing) {
  key = KeyTextOf(user);
  keyRing.clear();
  if (key.size() > 90) key.resize(90);
  auto open = key.find('(');
  if (open != std::string::npos) {
    auto close = key.find(')', open + 1);
    keyRing = Trim(
        key.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1));
    key = Trim(key.substr(0, open));
  }
  if (StartsWithKeyIdPrefix(key)) key = LeftOf(key, " ");
}

std::string ExtractPublicKey(const std::string& user, std::string& errText) {
  errText.clear();
  if (user.empty()) return "";
  try {
    if (UsesPgpProgram()) return ExtractWithProgram(user, errText);
    return ExtractWithLibrary(user, KeyTextOf(user), errText);
  } catch (const std::exception& e) {
    if (errText.empty()) errText = Lang(252) + "\r" + e.what();
    return "";
  }
}

bool ImportKeyFile(const std::string& file) {
  if (file.empty() || SafeDir(file).empty()) return true;
  KeyRingSnapshot snapshot(file);
  bool ok = true;
  if (UsesPgpProgram())
    ImportWithProgram(file);
  else
    ok = ImportWithLibrary(file);
  LogImportedKeys(snapshot.Changes());
  return ok;
}

void ImportKeysFromClipboard() {
  std::string text = CleanClipboardText(St().clipboard->Text());
  if (text.find("-----BEGIN PGP") != std::string::npos)
    ImportPgpBlock(text);
  else
    ImportMixEntry(text);
}

std::string CleanClipboardText(const std::string& text) {
  // The clipboard of this desktop carries LF line ends; the key texts are read with CR LF.
  std::string crlf;
  crlf.reserve(text.size() + text.size() / 32);
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r') {
      crlf += kCrLf;
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (c == '\n') {
      crlf += kCrLf;
    } else {
      crlf += c;
    }
  }
  return ReplaceAll(crlf, "- -----", "-----");
}

std::string MixKeyEntryOf(const std::string& text) {
  std::string t = text;
  while (StartsWith(t, 0, kCrLf)) t.erase(0, 2);
  while (t.size() >= 2 && t.compare(t.size() - 2, 2, kCrLf) == 0) t.resize(t.size() - 2);
  const std::string firstLine = LeftOf(t, kCrLf);
  const std::string begin = std::string(kCrLf) + kMixKeyBegin + kCrLf;
  const std::string end = kMixKeyEnd;
  if (firstLine.find('@') == std::string::npos) return "";
  if (t.size() < end.size() || t.compare(t.size() - end.size(), end.size(), end) != 0) return "";
  // Some "@" must stand before a begin line, and that line must end before the end marker.
  const auto at = t.find('@');
  auto b = t.find(begin, at);
  if (b == std::string::npos || b + begin.size() > t.size() - end.size()) return "";
  const auto firstBegin = t.find(kMixKeyBegin);
  return firstLine + kCrLf + kCrLf + t.substr(firstBegin) + kCrLf;
}

KeyRingSnapshot::KeyRingSnapshot(const std::string& keyFile) {
  std::vector<gpg::Key> keys;
  if (gpg::ListFile(keyFile, keys)) keys.clear();
  for (const auto& k : keys)
    if (std::find(fprs_.begin(), fprs_.end(), Lower(k.fpr)) == fprs_.end())
      fprs_.push_back(Lower(k.fpr));
  for (const auto& e : ReadRing(fprs_)) before_.emplace_back(e.fpr, e.digest);
}

std::vector<ImportedKey> KeyRingSnapshot::Changes() const {
  std::vector<ImportedKey> out;
  for (const auto& e : ReadRing(fprs_)) {
    auto old = std::find_if(before_.begin(), before_.end(),
                            [&](const auto& b) { return b.first == e.fpr; });
    if (old != before_.end() && old->second == e.digest) continue;
    std::string upper = e.fpr;
    for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    out.push_back({upper, e.userId, old == before_.end()});
  }
  return out;
}

std::string FingerprintGroups(const std::string& fpr) {
  std::string out;
  for (std::size_t i = 0; i < fpr.size(); i += 4) {
    if (!out.empty()) out += ' ';
    out += fpr.substr(i, 4);
  }
  return out;
}

void LogImportedKeys(const std::vector<ImportedKey>& keys) {
  for (const auto& k : keys)
    LogEvent(Lang(k.isNew ? kTextKeyAdded : kTextKeyChanged) + " " +
                 FingerprintGroups(k.fingerprint) + "  " + k.userId,
             kLogGeneral, false, false);
}

}  // namespace zvl
