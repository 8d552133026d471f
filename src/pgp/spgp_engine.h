#pragma once
// The GnuPG engine under the PGP library layer (spgp.h) and our pgp program: key listing and
// lookup, encryption and signing, decryption and verification, export, import and removal,
// through GPGME in the user's GnuPG home. Every call stands alone: it lists what it needs.
#include <gpgme.h>

#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zvl::gpg {

using KeyRef = std::shared_ptr<_gpgme_key>;

enum class Use { Any, Encrypt, Sign };

struct Key {
  KeyRef ref;
  std::string fpr;                       // primary fingerprint, upper-case hex
  std::string keyId;                     // "0x" + its last 8 hex digits
  std::string userId;                    // the primary user id, control characters as blanks
  std::vector<std::string> userIds;      // every user id, cleaned the same way
  std::vector<std::string> addresses;    // the addresses the user ids hold, lower case
  std::vector<std::string> subkeyFprs;   // every (sub)key fingerprint, primary first
  std::vector<std::string> secretGrips;  // keygrips of the private (sub)keys on the ring
  std::vector<std::string> secretFprs;   // fingerprints of the (sub)keys whose private half is here
  bool secret = false, revoked = false, expired = false, disabled = false, invalid = false;
  bool canEncrypt = false, canSign = false;
  int algo = 0;
  unsigned bits = 0;
  long created = 0;
  int ownerTrust = 0;  // gpgme_validity_t of the owner trust
  int validity = 0;    // gpgme_validity_t of the primary user id
  bool UsableFor(Use use) const;
};

// Control characters (tabs, line breaks, NUL) become blanks, so that a user id can never
// break a line or field of the layer's result texts.
std::string CleanText(const std::string& text);

// The public keys of the ring, their private halves marked (secretOnly: keys with a private
// half only).
gpgme_error_t ListRing(std::vector<Key>& ring, bool secretOnly = false);
// Listings are kept in the process while the home's ring, private-key, trust and configuration
// files stay as they were (spgp_ring_cache.h). Whoever changes the ring in this process in a way
// those files might not show at once calls this.
void ForgetRingListings();
// The keys a key file (or a foreign key ring file) holds; nothing is imported.
gpgme_error_t ListFile(const std::string& path, std::vector<Key>& keys);

// The keys of `ring` a key text names (see spgp.h for the three kinds of key text), usable for
// `use`. `single`: exactly one key; the newest when one address names several, an error
// (GPG_ERR_AMBIGUOUS_NAME) when a key id or a part of a user id does. Errors: GPG_ERR_NO_PUBKEY
// when nothing answers, GPG_ERR_UNUSABLE_PUBKEY / GPG_ERR_UNUSABLE_SECKEY when only unusable
// keys do.
gpgme_error_t FindKeys(const std::vector<Key>& ring, const std::string& text, Use use, bool single,
                       std::vector<const Key*>& found);

// The address a key text stands for, lower case ("a@b", "<a@b>", "Name <a@b>"); empty when the
// text is not an address.
std::string AddressOf(const std::string& text);
// The addresses a user id holds as whole words (lower case), wherever they stand: in angle
// brackets, bare, before or after a name. "bob@x.org" is never found inside "jimbob@x.org".
std::vector<std::string> AddressTokens(const std::string& userId);

// Whether the bytes of a private key file (private-keys-v1.d) hold a key that opens without a
// passphrase. Protected keys, keys on a card and forms not known count as needing one.
bool OpensWithoutPassphrase(const std::string& keyFile);
// Makes the agent forget the cached passphrases of these keygrips (no agent: nothing to do).
void ForgetPassphrases(const std::vector<std::string>& grips);

struct EncodeJob {
  std::string input, output;
  bool encrypt = false, sign = false, conventional = false;
  bool armor = true, clearSign = false, textMode = false;
  std::vector<std::string> recipients;  // key texts
  std::string signer;                   // key text
  // nullopt: GnuPG's own pinentry asks the user; a value: given through loopback pinentry.
  std::optional<std::string> signPassphrase;
  std::optional<std::string> conventionalPassphrase;
  std::time_t stamp = 0;  // the signature time; 0: now
};
// On failure no output file is left.
gpgme_error_t Encode(const EncodeJob& job, std::string* detail = nullptr);

struct SignatureOutcome {
  gpgme_error_t status = 0;
  std::string keyId;   // "0x..." of the signing key (8 hex from the signature when unknown)
  std::string userId;  // its primary user id; empty when the key is not on the ring
  long timestamp = 0;
  int validity = 0;  // gpgme_validity_t
  bool revoked = false, expired = false, disabled = false;
};

struct DecodeJob {
  std::string input, output;
  std::optional<std::string> passphrase;  // as for EncodeJob
};
// Decrypts, or verifies and unwraps a signed or clear-signed file. On failure no output file
// is left.
gpgme_error_t Decode(const DecodeJob& job, std::vector<SignatureOutcome>& signatures);

// Armoured export. full: with third-party signatures (else minimal); withSecret: the private
// key blocks follow (GnuPG's pinentry asks for the passphrase).
gpgme_error_t Export(const std::vector<const Key*>& keys, bool full, bool withSecret,
                     std::string& armored);

struct ImportOutcome {
  int considered = 0, imported = 0, unchanged = 0, secretImported = 0, notImported = 0;
  std::vector<std::string> fprs;  // fingerprints of the keys met, new or changed or not
};
gpgme_error_t ImportFile(const std::string& path, ImportOutcome& outcome);

// Removes a public key (never a private one).
gpgme_error_t RemovePublic(const Key& key);

// The file of the public key ring in the GnuPG home (pubring.kbx or pubring.gpg); empty when
// there is none.
std::string PublicRingFile();

}  // namespace zvl::gpg
