/*
 * Moves public keys between the key ring and texts, files or the clipboard. ExtractPublicKey and
 * ImportKeyFile each branch on UsesPgpProgram to an external pgp command or to library calls.
 * ImportKeysFromClipboard writes a PGP block to a temporary file and sends it through
 * ImportKeyFile, while a Mixmaster entry goes to AddMixKey. To learn what an import did,
 * KeyRingSnapshot has ReadRing reduce the keys to digests before and after, and NewOrChanged
 * compares the two. PreviewKeyImport makes the same comparison against a merged copy in a
 * temporary GnuPG home.
 */
#include "pgp/key_transfer.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <stdexcept>

#include "core/address_helpers.h"
#include "core/dos_runner.h"
#include "core/language.h"
#include "core/main_window_log.h"
#include "core/message_box.h"
#include "core/shell_quote.h"
#include "core/state.h"
#include "core/text_basics.h"
#include "core/util.h"
#include "core/window_menus.h"
#include "pgp/key_choice.h"
#include "pgp/key_list.h"
#include "pgp/mix_keys.h"
#include "pgp/mix_list.h"
#include "pgp/pgp_encrypt.h"
#include "pgp/spgp.h"
#include "pgp/spgp_context.h"
#include "pgp/spgp_engine.h"
#include "platform/files.h"
#include "platform/random.h"

namespace zvl {

namespace {

constexpr std::int32_t kKeyBufferSize = 16384;
constexpr int kLogGeneral = 4;

std::string WorkFolder() { return StripTrailingBackslash(St().PData[PD::WorkFolder]); }

bool StartsWithKeyIdPrefix(const std::string& text) {
  return text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
}

// The buffers are zero-filled vectors, so a library call that wrote nothing reads as the empty
// text.
std::string UpToNul(const std::vector<char>& buffer) { return std::string(buffer.data()); }

std::string LibraryErrorText(std::int32_t code) {
  if (code == kSpgpKeyNotFound) return Lang(LangId::NoKeyFoundOnRingOrFile);
  std::vector<char> msg(256);
  spgpgeterrorstring(code, msg.data(), static_cast<std::int32_t>(msg.size()));
  return UpToNul(msg);
}

std::string ReadWholeFile(const std::string& path) {
  std::string bytes;
  if (!ReadFileBytes(path, bytes)) throw std::runtime_error(std::strerror(errno));
  return bytes;
}

std::string ExtractWithLibrary(const std::string& user, std::string key, std::string& errText) {
  // A text starting with 0x goes to the library whole; other text is reduced to its address and
  // cut to 1023 characters.
  if (!StartsWithKeyIdPrefix(key)) {
    key = ExtractAddress(key);
    if (key.size() > 1023) key.resize(1023);
  }
  if (!key.empty()) {
    std::vector<char> buffer(kKeyBufferSize);
    std::int32_t r = spgpkeyexport(key.c_str(), buffer.data(), kKeyBufferSize, 0, 1);
    std::string text = UpToNul(buffer);
    // A zero return is not enough: the text must also hold an armour header, otherwise the user is
    // told that no key was found.
    if (r == 0 && text.find("-----BEGIN PGP") != std::string::npos) return text;
  }
  errText = Lang(LangId::NoKeyFound) + " " + user;
  return "";
}

std::string ExtractWithProgram(const std::string& user, std::string& errText) {
  std::string key, ring;
  SplitProgramKeyText(user, key, ring);
  const std::string work = WorkFolder();
  const std::string keyFile = work + "/ZVLKey.asc";
  // A key file left behind by an earlier run must never pass for this key.
  DeleteFiles(keyFile);
  // The command names the file without its ending, and the armoured key is looked for as
  // ZVLKey.asc. Whether that file exists afterwards decides success, since no result of the run is
  // looked at here.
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
    ShowDosErrorWindow(output, Lang(LangId::CommandReportedError) + "\r" + command);
    DeleteFiles(output);
  }
  errText = Lang(LangId::UnableExportKey);
  return "";
}

bool ImportWithLibrary(const std::string& file) {
  std::vector<char> buffer(kKeyBufferSize);
  std::int32_t r = spgpkeyimportfile(file.c_str(), buffer.data(), kKeyBufferSize);
  if (r == 0) return true;
  std::string text = LibraryErrorText(r);
  MsgBox(Lang(LangId::UnableImportKeys) + "\r" + text, mb::OKOnly | mb::Critical,
         Lang(LangId::ImportKeys));
  return false;
}

void ImportWithProgram(const std::string& file) {
  std::string option;
  int answer =
      MsgBox(Lang(LangId::ChooseOneKeysImportAnswer), mb::YesNo | mb::Question | mb::DefaultButton1,
             Lang(LangId::ImportKeys), mb::OK);
  if (answer == mb::Yes) {
    std::string choice = ChooseKey(Lang(LangId::ChooseKeyImport), "");
    // An empty choice gives up the import, whereas answering No to the question goes on without
    // -u.
    if (choice.empty()) return;
    option = " -u " + ShellQuote(KeyTextOf(choice));
  }
  RunPgpCommandLine('P', "pgp " + ShellQuote(file) + option, "");
}

void ImportPgpBlock(const std::string& text) {
  // Declared outside the try block so that the handler can delete the file. It is cleared after
  // the normal deletion, which keeps the handler from deleting it a second time.
  std::string tempFile;
  try {
    tempFile = TempFileName(WorkFolder());
    if (tempFile.empty())
      throw std::runtime_error(Lang(LangId::UnableCreateAccessDirectory) + " " + WorkFolder());
    std::string error;
    if (!WriteFileAtomic(tempFile, text + kCrLf, &error, 0600)) throw std::runtime_error(error);
    bool imported = ImportKeyFile(tempFile);
    DeleteFiles(tempFile);
    tempFile.clear();
    // A failure has been shown; nothing came in, so there is nothing to report or check.
    if (!imported) return;
    MsgBox(Lang(LangId::KeyImportEnded), mb::OKOnly | mb::Information, Lang(LangId::ImportKeys));
    if (St().SettingsCheckRunning) return;
    RunCheckSettings("Remailers", true, true);
  } catch (const std::exception& e) {
    MsgBox(Lang(LangId::UnexpectedError) + "\r" + e.what(), mb::OKOnly | mb::Critical, "");
    if (!tempFile.empty()) DeleteFiles(tempFile);
  }
}

void ImportMixEntry(const std::string& text) {
  std::string entry = MixKeyEntryOf(text);
  if (entry.empty()) {
    MsgBox(Lang(LangId::ClipboardHoldsNoKey), mb::OKOnly | mb::Information, "");
    return;
  }
  bool stored = false;
  try {
    // AddMixKey can return false without a message of its own, when the list line does not parse,
    // so the outcome is told here in each case.
    stored = AddMixKey(entry, MixListPath(), MixKeyRingPath(), false);
  } catch (const std::exception&) {
    stored = false;
  }
  if (stored)
    MsgBox(Lang(LangId::MixmasterKeyStored), mb::OKOnly | mb::Information, "");
  else
    MsgBox(Lang(LangId::MixmasterKeyNotStored), mb::OKOnly | mb::Exclamation, "");
}

// `at` must not lie past the end of the text, or compare throws std::out_of_range. A text too
// short to hold `what` compares as unequal.
bool StartsWith(const std::string& text, std::size_t at, const std::string& what) {
  return text.compare(at, what.size(), what) == 0;
}

// The state of one key that an import can change: its flags, subkeys, user ids and their
// signatures.
// Without `withSecret` the private halves are left out (a home that never holds them).
std::string Digest(gpgme_key_t key, bool withSecret) {
  // A key whose private half is on the user's ring would otherwise differ from its copy in the
  // temporary home by this flag alone and be shown as changed.
  auto secret = [&](unsigned flag) { return withSecret ? std::to_string(flag) : std::string(); };
  std::string d = std::to_string(key->revoked) + std::to_string(key->expired) +
                  std::to_string(key->disabled) + std::to_string(key->invalid) +
                  secret(key->secret) + "|";
  for (gpgme_subkey_t s = key->subkeys; s; s = s->next)
    d += std::string(s->fpr ? s->fpr : "") + ":" + std::to_string(s->revoked) +
         std::to_string(s->expired) + secret(s->secret) + ":" + std::to_string(s->expires) + ";";
  for (gpgme_user_id_t u = key->uids; u; u = u->next) {
    d += "|" + std::string(u->uid ? u->uid : "") + ":" + std::to_string(u->revoked) +
         std::to_string(u->invalid);
    // Signatures are present because ReadRing asks for GPGME_KEYLIST_MODE_SIGS. Without that mode
    // this list is empty, and a key that gained just a signature would look unchanged.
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

std::vector<RingEntry> ReadRing(const std::vector<std::string>& fprs, bool withSecret = true) {
  std::vector<RingEntry> out;
  // An empty pattern list would make GPGME list the whole ring, so no fingerprints has to mean no
  // entries.
  if (fprs.empty()) return out;
  gpg::Context ctx;
  if (ctx.error()) return out;
  gpgme_set_keylist_mode(ctx.get(), GPGME_KEYLIST_MODE_LOCAL | GPGME_KEYLIST_MODE_SIGS |
                                        (withSecret ? GPGME_KEYLIST_MODE_WITH_SECRET : 0));
  std::vector<const char*> patterns;
  for (const auto& f : fprs) patterns.push_back(f.c_str());
  patterns.push_back(nullptr);
  if (gpgme_op_keylist_ext_start(ctx.get(), patterns.data(), 0, 0)) return out;
  gpgme_key_t key = nullptr;
  while (gpgme_op_keylist_next(ctx.get(), &key) == 0) {
    // The first subkey is the primary key, so its fingerprint stands for the whole key. It is kept
    // in lower case, the form used when fingerprints are compared.
    if (key->subkeys && key->subkeys->fpr) {
      std::string uid = key->uids && key->uids->uid ? key->uids->uid : "";
      out.push_back({Lower(key->subkeys->fpr), Digest(key, withSecret), gpg::CleanText(uid)});
    }
    // Each key handed out by the listing is a reference of its own and is given back here, even
    // when it was skipped.
    gpgme_key_unref(key);
  }
  gpgme_op_keylist_end(ctx.get());
  return out;
}

// A new folder of our own (mode 0700) in `folder`; empty when none can be made.
std::string MakePrivateFolder(const std::string& folder) {
  static const std::string kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (int attempt = 0; attempt < 20; ++attempt) {
    std::string path = folder + "/ZVLgpg" + RandomText(6, kAlphabet);
    // mkdir fails on a name that exists, so a returned path is a folder made by this call. That
    // failure alone is worth another name; other errors, such as a missing parent folder, would
    // come back on each try.
    if (::mkdir(path.c_str(), 0700) == 0) return path;
    if (errno != EEXIST) break;
  }
  return "";
}

struct FolderRemover {
  std::string path;
  ~FolderRemover() {
    // The error_code form is used because an exception leaving a destructor would end the program.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

gpgme_error_t ImportBytes(const std::string& bytes, std::vector<std::string>* fprs) {
  gpg::Context ctx;
  if (ctx.error()) return ctx.error();
  gpg::InputData data(bytes);
  gpgme_error_t err = gpgme_op_import(ctx.get(), data.data());
  if (err || !fprs) return err;
  gpgme_import_result_t r = gpgme_op_import_result(ctx.get());
  for (gpgme_import_status_t st = r ? r->imports : nullptr; st; st = st->next) {
    // Entries with an error did not come in. GPGME can report one key in several entries, hence
    // the search for duplicates.
    if (!st->fpr || st->result) continue;
    std::string f = Lower(st->fpr);
    if (std::find(fprs->begin(), fprs->end(), f) == fprs->end()) fprs->push_back(f);
  }
  return 0;
}

// The user's ring's own copies of these keys, armoured, with their signatures.
gpgme_error_t ExportFromRing(const std::vector<std::string>& fprs, std::string& armored) {
  gpg::Context ctx;
  if (ctx.error()) return ctx.error();
  gpgme_set_armor(ctx.get(), 1);
  std::vector<const char*> patterns;
  for (const auto& f : fprs) patterns.push_back(f.c_str());
  patterns.push_back(nullptr);
  gpgme_data_t out = nullptr;
  if (gpgme_error_t err = gpgme_data_new(&out)) return err;
  gpgme_error_t err = gpgme_op_export_ext(ctx.get(), patterns.data(), 0, out);
  if (!err) {
    // Taking the memory also releases the data object, so gpgme_data_release belongs to the other
    // branch alone. The buffer has no closing NUL to rely on, so its size is used, and it has to
    // be freed with gpgme_free.
    std::size_t size = 0;
    char* buffer = gpgme_data_release_and_get_mem(out, &size);
    armored.assign(buffer ? buffer : "", buffer ? size : 0);
    gpgme_free(buffer);
  } else {
    gpgme_data_release(out);
  }
  return err;
}

std::string UpperHex(std::string hex) {
  for (auto& c : hex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return hex;
}

// The keys of `after` that `before` (fingerprint, digest) lacks or held in another state.
std::vector<ImportedKey> NewOrChanged(
    const std::vector<RingEntry>& after,
    const std::vector<std::pair<std::string, std::string>>& before) {
  std::vector<ImportedKey> out;
  for (const auto& e : after) {
    // Held before with the same digest means untouched. With aa:1 and bb:2 before, and aa:1, bb:3
    // and cc:4 after, bb comes out as changed and cc as new. A key missing from `after` is not
    // reported.
    auto old =
        std::find_if(before.begin(), before.end(), [&](const auto& b) { return b.first == e.fpr; });
    if (old != before.end() && old->second == e.digest) continue;
    out.push_back({UpperHex(e.fpr), e.userId, old == before.end()});
  }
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
    // Without a closing parenthesis the rest of the text is the ring name. In "Bob (a.pgp)" open
    // is 4 and close is 10, so the five characters a.pgp are taken.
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
    if (errText.empty()) errText = Lang(LangId::UnableExportKey) + "\r" + e.what();
    return "";
  }
}

bool ImportKeyFile(const std::string& file) {
  if (file.empty() || SafeDir(file).empty()) return true;
  // The snapshot has to be taken before the import, because Changes reads the ring again and
  // compares with it. The log is written after a failure too, so keys that came in before the
  // error are still recorded.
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
    // CR LF, a lone CR and a lone LF each become one CR LF; skipping the LF of a pair keeps it
    // from counting twice.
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
  // With line ends on both sides, the marker is matched as a whole line and not inside another.
  const std::string begin = std::string(kCrLf) + kMixKeyBegin + kCrLf;
  const std::string end = kMixKeyEnd;
  if (firstLine.find('@') == std::string::npos) return "";
  if (t.size() < end.size() || t.compare(t.size() - end.size(), end.size(), end) != 0) return "";
  // Some "@" must stand before a begin line, and that line must end before the end marker.
  const auto at = t.find('@');
  auto b = t.find(begin, at);
  if (b == std::string::npos || b + begin.size() > t.size() - end.size()) return "";
  // Whatever stood between the list line and the begin marker is dropped, and one empty line takes
  // its place.
  const auto firstBegin = t.find(kMixKeyBegin);
  return firstLine + kCrLf + kCrLf + t.substr(firstBegin) + kCrLf;
}

KeyRingSnapshot::KeyRingSnapshot(const std::string& keyFile) {
  std::vector<gpg::Key> keys;
  // An unreadable file leaves no fingerprints, so ReadRing returns nothing before and after, and
  // Changes is empty.
  if (gpg::ListFile(keyFile, keys)) keys.clear();
  for (const auto& k : keys)
    if (std::find(fprs_.begin(), fprs_.end(), Lower(k.fpr)) == fprs_.end())
      fprs_.push_back(Lower(k.fpr));
  for (const auto& e : ReadRing(fprs_)) before_.emplace_back(e.fpr, e.digest);
}

std::vector<ImportedKey> KeyRingSnapshot::Changes() const {
  return NewOrChanged(ReadRing(fprs_), before_);
}

std::string FingerprintGroups(const std::string& fpr) {
  std::string out;
  // substr stops at the end of the text, so the last group may be shorter: ABCDEF gives ABCD EF.
  // Forty digits give ten groups and nine blanks.
  for (std::size_t i = 0; i < fpr.size(); i += 4) {
    if (!out.empty()) out += ' ';
    out += fpr.substr(i, 4);
  }
  return out;
}

void LogImportedKeys(const std::vector<ImportedKey>& keys) {
  for (const auto& k : keys)
    LogEvent(Lang(k.isNew ? LangId::KeyAdded : LangId::KeyChanged) + " " +
                 FingerprintGroups(k.fingerprint) + "  " + k.userId,
             kLogGeneral, false, false);
}

}  // namespace zvl

namespace zvl {

bool KeyFileHoldsKeys(const std::string& keyFile, std::string& reason) {
  reason.clear();
  std::vector<gpg::Key> keys;
  if (gpgme_error_t err = gpg::ListFile(keyFile, keys)) {
    reason = gpgme_strerror(err);
    return false;
  }
  if (keys.empty()) reason = Lang(LangId::FileHoldsNoKey);
  return !keys.empty();
}

bool PreviewKeyImport(const std::string& keyFile, const std::string& folder,
                      std::vector<ImportedKey>& keys, std::string& error) {
  keys.clear();
  error.clear();
  std::string bytes;
  if (!ReadFileBytes(keyFile, bytes)) {
    error = std::strerror(errno);
    return false;
  }
  const std::string home = MakePrivateFolder(folder);
  if (home.empty()) {
    error = Lang(LangId::UnableCreateAccessDirectory) + " " + folder;
    return false;
  }
  FolderRemover remover{home};
  // Reading public keys needs no agent; none is started for a home that is about to go.
  if (!WriteFileAtomic(home + "/gpg.conf", "no-autostart\n", &error, 0600)) return false;
  std::vector<std::string> fprs;
  gpgme_error_t err = 0;
  {
    // The import into the temporary home shows which keys the file holds. The block ends the scope
    // before the next step, which has to read the user's ring.
    gpg::ScopedHome scope(home);
    err = ImportBytes(bytes, &fprs);
  }
  std::vector<RingEntry> before = ReadRing(fprs, false);
  std::string ours;
  if (!err && !before.empty()) err = ExportFromRing(fprs, ours);
  std::vector<RingEntry> after;
  if (!err) {
    gpg::ScopedHome scope(home);
    // The ring's copies merged with the file's: what the ring would hold after the import.
    if (!ours.empty()) err = ImportBytes(ours, nullptr);
    if (!err) after = ReadRing(fprs, false);
  }
  if (err) {
    error = gpgme_strerror(err);
    return false;
  }
  std::vector<std::pair<std::string, std::string>> was;
  for (const auto& b : before) was.emplace_back(b.fpr, b.digest);
  // If the ring's copy has one signature and the file brings another, the merged key has both and
  // is listed as changed. If the ring already has what the file brings, merging adds nothing and
  // the key is left out.
  keys = NewOrChanged(after, was);
  return true;
}

}  // namespace zvl
