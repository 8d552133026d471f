// Key listing, lookup, export, import and removal of the GnuPG engine.
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "core/util_text.h"
#include "pgp/spgp_context.h"
#include "pgp/spgp_engine.h"
#include "pgp/spgp_process.h"
#include "pgp/spgp_ring_cache.h"
#include "platform/files.h"

namespace zvl::gpg {

namespace {

// The cast to unsigned char is needed because toupper is undefined for negative values, which
// bytes from 0x80 up can be.
std::string Upper(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string TrimBlanks(const std::string& s) {
  auto b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  auto e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Every address a user id holds: "Name <a@b>", "a@b (Name)", "Name a@b" all hold "a@b".
std::vector<std::string> AddressesIn(const std::string& uid) { return AddressTokens(uid); }

// Takes a reference of its own, released by the shared pointer's deleter. The caller keeps its
// reference and must still release it, as Collect does.
Key MakeKey(gpgme_key_t k) {
  gpgme_key_ref(k);
  Key key;
  key.ref = KeyRef(k, gpgme_key_unref);
  gpgme_subkey_t primary = k->subkeys;
  if (primary && primary->fpr) key.fpr = Upper(primary->fpr);
  // The id is the end of the fingerprint, so one ending in 89ABCDEF gives "0x89ABCDEF". A
  // fingerprint shorter than 8 digits is used whole.
  key.keyId = "0x" + (key.fpr.size() >= 8 ? key.fpr.substr(key.fpr.size() - 8) : key.fpr);
  for (gpgme_user_id_t u = k->uids; u; u = u->next) {
    std::string uid = CleanText(u->uid ? u->uid : "");
    // Revoked user ids stay in this list, so a part of one still finds the key through Matches,
    // though its address does not.
    key.userIds.push_back(uid);
    // A revoked user id no longer speaks for its address.
    if (u->revoked || u->invalid) continue;
    for (auto& a : AddressesIn(uid)) key.addresses.push_back(a);
    // GPGME's own reading of the address is added when the tokens did not already give it.
    if (u->email && *u->email) {
      std::string e = Lower(CleanText(u->email));
      if (std::find(key.addresses.begin(), key.addresses.end(), e) == key.addresses.end())
        key.addresses.push_back(e);
    }
  }
  // The first user id that is neither revoked nor invalid is the one shown.
  for (gpgme_user_id_t u = k->uids; u; u = u->next) {
    if (!u->revoked && !u->invalid) {
      key.userId = CleanText(u->uid ? u->uid : "");
      break;
    }
  }
  // When no user id is valid, or the valid one is empty, the first one is shown so that the key
  // still has a name.
  if (key.userId.empty() && !key.userIds.empty()) key.userId = key.userIds.front();
  for (gpgme_subkey_t s = k->subkeys; s; s = s->next) {
    if (s->fpr) key.subkeyFprs.push_back(Upper(s->fpr));
    if (s->secret && s->keygrip) key.secretGrips.push_back(s->keygrip);
    if (s->secret && s->fpr) key.secretFprs.push_back(Upper(s->fpr));
  }
  // A private subkey is enough, so a key whose primary private half is kept elsewhere still counts
  // as secret.
  key.secret = k->secret || !key.secretGrips.empty();
  key.revoked = k->revoked;
  key.expired = k->expired;
  key.disabled = k->disabled;
  key.invalid = k->invalid;
  key.canEncrypt = k->can_encrypt;
  key.canSign = k->can_sign;
  if (primary) {
    key.algo = primary->pubkey_algo;
    key.bits = primary->length;
    key.created = primary->timestamp;
  }
  key.ownerTrust = k->owner_trust;
  key.validity = k->uids ? k->uids->validity : GPGME_VALIDITY_UNKNOWN;
  return key;
}

// err is the result of starting the listing; if it is set, the loop does not run. GPG_ERR_EOF is
// the normal end and becomes 0. After another error, out keeps the keys read so far.
gpgme_error_t Collect(gpgme_ctx_t ctx, gpgme_error_t err, std::vector<Key>& out) {
  gpgme_key_t k = nullptr;
  while (!err && !(err = gpgme_op_keylist_next(ctx, &k))) {
    out.push_back(MakeKey(k));
    gpgme_key_unref(k);
  }
  return gpgme_err_code(err) == GPG_ERR_EOF ? 0 : err;
}

bool IsHex(const std::string& s) {
  return !s.empty() &&
         std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isxdigit(c) != 0; });
}

enum class TextKind { KeyId, Address, Other };

TextKind Classify(const std::string& text, std::string& norm) {
  std::string t = TrimBlanks(text);
  if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
    std::string hex = t.substr(2);
    if (IsHex(hex) && (hex.size() == 8 || hex.size() == 16 || hex.size() == 40)) {
      norm = Upper(hex);
      return TextKind::KeyId;
    }
  }
  norm = AddressOf(t);
  if (!norm.empty()) return TextKind::Address;
  norm = Lower(t);
  return TextKind::Other;
}

// Key ids are compared with the end of a fingerprint, addresses as a whole, and other text as a
// part of a user id regardless of case. norm must come from Classify, since the fingerprints are
// upper case and the addresses lower case. subkeys matters for key ids alone.
bool Matches(const Key& key, TextKind kind, const std::string& norm, bool subkeys) {
  switch (kind) {
    case TextKind::KeyId:
      if (!subkeys) return EndsWith(key.fpr, norm);
      return std::any_of(key.subkeyFprs.begin(), key.subkeyFprs.end(),
                         [&](const std::string& f) { return EndsWith(f, norm); });
    case TextKind::Address:
      return std::find(key.addresses.begin(), key.addresses.end(), norm) != key.addresses.end();
    case TextKind::Other:
      return std::any_of(key.userIds.begin(), key.userIds.end(), [&](const std::string& u) {
        return Lower(u).find(norm) != std::string::npos;
      });
  }
  return false;
}

// The override comes first, then a non-empty GNUPGHOME, then GPGME's own answer. GPGME is set up
// just for that last step. Empty when none of them names a directory.
std::string HomeDir() {
  if (!HomeOverride().empty()) return HomeOverride();
  const char* env = std::getenv("GNUPGHOME");
  if (env && *env) return env;
  InitGpgme();
  const char* dir = gpgme_get_dirinfo("homedir");
  return dir ? dir : "";
}

}  // namespace

bool Key::UsableFor(Use use) const {
  if (use == Use::Any) return true;
  if (revoked || expired || disabled || invalid) return false;
  // Signing needs the private half on this ring as well as the capability, while encrypting needs
  // the public key alone.
  return use == Use::Encrypt ? canEncrypt : secret && canSign;
}

std::string CleanText(const std::string& text) {
  std::string out = text;
  for (auto& c : out) {
    auto u = static_cast<unsigned char>(c);
    // Bytes from 0x80 up are left alone, so UTF-8 names survive, and the text keeps its length.
    if (u < 0x20 || u == 0x7F) c = ' ';
  }
  return out;
}

std::vector<std::string> AddressTokens(const std::string& userId) {
  // The characters an address is made of; any other ends a token.
  auto inAddress = [](unsigned char c) {
    // Bytes from 0x80 up count as address characters, so an address with UTF-8 letters is not cut
    // in two.
    return std::isalnum(c) || c >= 0x80 || std::strchr("._%+-!#$&'*/=?^`{|}~@", c) != nullptr;
  };
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < userId.size()) {
    while (i < userId.size() && !inAddress(static_cast<unsigned char>(userId[i]))) ++i;
    std::size_t start = i;
    while (i < userId.size() && inAddress(static_cast<unsigned char>(userId[i]))) ++i;
    // The token is empty when the user id ends in separators; the missing "@" then skips it.
    std::string token = userId.substr(start, i - start);
    auto at = token.find('@');
    if (at == std::string::npos || at == 0 || at + 1 >= token.size() ||
        token.find('@', at + 1) != std::string::npos)
      continue;
    token = Lower(token);
    if (std::find(out.begin(), out.end(), token) == out.end()) out.push_back(token);
  }
  return out;
}

std::string AddressOf(const std::string& text) {
  std::string t = TrimBlanks(text);
  auto lt = t.find('<');
  // With angle brackets, just the text between the first "<" and the next ">" counts. An opening
  // bracket without its partner means this is no address.
  if (lt != std::string::npos) {
    auto gt = t.find('>', lt + 1);
    if (gt == std::string::npos) return {};
    t = TrimBlanks(t.substr(lt + 1, gt - lt - 1));
  }
  auto at = t.find('@');
  if (at == std::string::npos || at == 0 || at + 1 >= t.size()) return {};
  if (t.find('@', at + 1) != std::string::npos) return {};
  for (unsigned char c : t) {
    if (c <= ' ' || c == '<' || c == '>' || c == '"' || c == ',' || c == 0x7F) return {};
  }
  return Lower(t);
}

gpgme_error_t ListRing(std::vector<Key>& ring, bool secretOnly) {
  ring.clear();
  // The function passed in does the real listing when no kept one can be used. It clears its
  // target first because Collect appends.
  return KeptRingListing(HomeDir(), secretOnly, ring, [secretOnly](std::vector<Key>& fresh) {
    fresh.clear();
    Context ctx;
    if (ctx.error()) return ctx.error();
    // WITH_SECRET fills in which private halves are present, and WITH_KEYGRIP the keygrips.
    // MakeKey needs both for secretGrips, on which ForgetPassphrases depends.
    gpgme_set_keylist_mode(ctx.get(), GPGME_KEYLIST_MODE_LOCAL | GPGME_KEYLIST_MODE_WITH_SECRET |
                                          GPGME_KEYLIST_MODE_WITH_KEYGRIP);
    return Collect(ctx.get(), gpgme_op_keylist_start(ctx.get(), nullptr, secretOnly ? 1 : 0),
                   fresh);
  });
}

gpgme_error_t ListFile(const std::string& path, std::vector<Key>& keys) {
  keys.clear();
  std::string bytes;
  if (!ReadFileBytes(path, bytes)) return gpg_error(GPG_ERR_ENOENT);
  Context ctx;
  if (ctx.error()) return ctx.error();
  // data must live until Collect returns, because GPGME reads from it while the keys are listed.
  InputData data(bytes);
  return Collect(ctx.get(), gpgme_op_keylist_from_data_start(ctx.get(), data.data(), 0), keys);
}

// The results point into ring, so they are valid while the caller keeps that vector unchanged.
gpgme_error_t FindKeys(const std::vector<Key>& ring, const std::string& text, Use use, bool single,
                       std::vector<const Key*>& found) {
  found.clear();
  std::string norm;
  TextKind kind = Classify(text, norm);
  // A blank text must stop here: as an empty part of a user id it would match each key that has
  // one.
  if (norm.empty()) return gpg_error(GPG_ERR_NO_PUBKEY);
  bool anyMatch = false;
  for (int pass = 0; pass < 2 && !anyMatch; ++pass) {
    // A key id names a primary key; only when none has it is it looked for among subkeys.
    if (pass == 1 && kind != TextKind::KeyId) break;
    for (const auto& key : ring) {
      if (!Matches(key, kind, norm, pass == 1)) continue;
      // Set for unusable keys too. A revoked primary key with the wanted id therefore ends the
      // search with an "unusable" error instead of leading on to some other key's subkey.
      anyMatch = true;
      if (key.UsableFor(use)) found.push_back(&key);
    }
  }
  if (found.empty()) {
    if (!anyMatch) return gpg_error(GPG_ERR_NO_PUBKEY);
    return gpg_error(use == Use::Sign ? GPG_ERR_UNUSABLE_SECKEY : GPG_ERR_UNUSABLE_PUBKEY);
  }
  if (single && found.size() > 1) {
    if (kind != TextKind::Address) return gpg_error(GPG_ERR_AMBIGUOUS_NAME);
    // Of keys created at 100 and 200 the second is taken. With equal times the one listed first
    // stays.
    auto newest = std::max_element(found.begin(), found.end(), [](const Key* a, const Key* b) {
      return a->created < b->created;
    });
    // The pointer is copied out first because assign overwrites the vector that newest points
    // into.
    const Key* pick = *newest;
    found.assign(1, pick);
  }
  return 0;
}

// Whether a private key file holds a key that opens without a passphrase: the plain
// "private-key" form, in either layout GnuPG writes (the name-value file with a "Key:" entry,
// or the bare canonical S-expression). A protected key, one on a card, and any form not known
// here count as needing a passphrase.
bool OpensWithoutPassphrase(const std::string& file) {
  // In the canonical form a name follows its length, and "private-key" has 11 letters. A protected
  // key starts with "(21:protected-private-key" and so falls to the next test.
  if (file.rfind("(11:private-key", 0) == 0) return true;
  if (file.empty() || file[0] == '(') return false;
  // The entry must start a line, so that "Key:" at the end of a longer name is not taken for it.
  std::size_t at = file.rfind("Key:", 0) == 0 ? 0 : file.find("\nKey:");
  if (at == std::string::npos) return false;
  // Line breaks are skipped too, since the value may begin on a continuation line.
  at = file.find_first_not_of(" \t\r\n", file.find(':', at) + 1);
  // The character after the 12 of "(private-key" must be a blank, a line break or "(", so a longer
  // name that merely begins the same way is not accepted.
  return at != std::string::npos && file.compare(at, 12, "(private-key") == 0 &&
         at + 12 < file.size() &&
         std::string_view(" \t\r\n(").find(file[at + 12]) != std::string_view::npos;
}

void ForgetPassphrases(const std::vector<std::string>& grips) {
  // Callers pass an empty list when there is nothing to forget, and no process is started for it.
  if (grips.empty()) return;
  ChildRun run;
  // "--no-autostart" keeps the call from starting an agent just to clear its cache. A command with
  // its keygrip is one argument, and "/bye" ends the session. The result is ignored, so failing to
  // clear does not stop the caller's work.
  run.argv = {GnupgBinDir() + "/gpg-connect-agent", "--no-autostart"};
  for (const auto& g : grips) run.argv.push_back("CLEAR_PASSPHRASE --mode=normal " + g);
  run.argv.push_back("/bye");
  RunChild(run);
}

gpgme_error_t Export(const std::vector<const Key*>& keys, bool full, bool withSecret,
                     std::string& armored) {
  armored.clear();
  if (keys.empty()) return gpg_error(GPG_ERR_NO_PUBKEY);
  std::vector<gpgme_key_t> list;
  for (const Key* k : keys) list.push_back(k->ref.get());
  list.push_back(nullptr);
  // Each export gets a context of its own, because the public and the private part need different
  // passphrase handling.
  auto run = [&](gpgme_export_mode_t mode, const std::optional<std::string>& pass,
                 std::string& out) -> gpgme_error_t {
    Context ctx(pass);
    if (ctx.error()) return ctx.error();
    gpgme_set_armor(ctx.get(), 1);
    gpgme_data_t data = nullptr;
    gpgme_error_t err = gpgme_data_new(&data);
    if (err) return err;
    err = gpgme_op_export_keys(ctx.get(), list.data(), mode, data);
    std::size_t len = 0;
    // Releasing the data object here, before err is looked at, frees it on failure too. The bytes
    // then belong to us and go back through gpgme_free.
    char* bytes = gpgme_data_release_and_get_mem(data, &len);
    if (bytes) {
      out.assign(bytes, len);
      gpgme_free(bytes);
    }
    // gpg can export nothing without reporting an error, so empty output is turned into one.
    if (!err && out.empty()) err = gpg_error(GPG_ERR_NO_PUBKEY);
    return err;
  };
  gpgme_error_t err = run(full ? 0 : GPGME_EXPORT_MODE_MINIMAL, std::string(), armored);
  if (err || !withSecret) return err;
  bool anySecret = std::any_of(keys.begin(), keys.end(), [](const Key* k) { return k->secret; });
  if (!anySecret) return 0;
  // GnuPG protects an exported private key anew and asks for its passphrase itself.
  std::string secretBlock;
  err = run(GPGME_EXPORT_MODE_SECRET, std::nullopt, secretBlock);
  // armored already holds the public block at this point, so callers must go by the returned error
  // and not by whether the text is empty.
  if (err) return err;
  armored += secretBlock;
  return 0;
}

gpgme_error_t ImportFile(const std::string& path, ImportOutcome& outcome) {
  outcome = ImportOutcome{};
  std::string bytes;
  if (!ReadFileBytes(path, bytes)) return gpg_error(GPG_ERR_ENOENT);
  Context ctx;
  if (ctx.error()) return ctx.error();
  InputData data(bytes);
  ForgetRingListings();
  gpgme_error_t err = gpgme_op_import(ctx.get(), data.data());
  // The counts are read even when the import failed, so the outcome can describe a part that did
  // go in.
  gpgme_import_result_t r = gpgme_op_import_result(ctx.get());
  if (r) {
    outcome.considered = r->considered;
    outcome.imported = r->imported;
    outcome.unchanged = r->unchanged;
    outcome.secretImported = r->secret_imported;
    outcome.notImported = r->not_imported;
    for (gpgme_import_status_t s = r->imports; s; s = s->next) {
      // Fingerprints are added as GPGME reports them, without removing repeats.
      if (s->fpr) outcome.fprs.push_back(Upper(s->fpr));
    }
  }
  return err;
}

gpgme_error_t RemovePublic(const Key& key) {
  // Refused before GPGME is called, going by the mark in the caller's copy of the key.
  if (key.secret) return gpg_error(GPG_ERR_CONFLICT);
  Context ctx;
  if (ctx.error()) return ctx.error();
  ForgetRingListings();
  // Flags 0 leave out GPGME's permission to delete private keys, so GPGME refuses as well when the
  // caller's copy did not know of a private half.
  return gpgme_op_delete_ext(ctx.get(), key.ref.get(), 0);
}

std::string PublicRingFile() {
  std::string home = HomeDir();
  if (home.empty()) return {};
  struct stat st {};
  // The keybox is tried first, so it wins when both files exist. Something other than a regular
  // file under that name is passed over.
  for (const char* name : {"/pubring.kbx", "/pubring.gpg"}) {
    std::string p = home + name;
    if (stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return p;
  }
  return {};
}

}  // namespace zvl::gpg
