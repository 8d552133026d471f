#pragma once
// The PGP library layer: the ten functions the program calls for PGP work, implemented on
// GnuPG through GPGME in the user's GnuPG home (GNUPGHOME, else GnuPG's default).
//
// Calling convention. Texts are NUL-terminated; output buffers belong to the caller, are
// filled with NUL first and hold at most size - 1 characters of result. 0 is success; a
// negative result is an error code whose message spgpgeterrorstring gives.
//
// Key ids are "0x" + the last 8 hex digits (upper case) of the primary key's fingerprint.
// A key text given to a function may be such a key id (or "0x" + 16 or 40 hex digits), an
// address ("a@b", "<a@b>", "Name <a@b>": matched exactly, without regard to case, against the
// addresses in the user ids) or any other text (a part of a user id; several different keys
// answering to it is an error, so a message never goes to a key picked at random).
//
// Error codes, fixed here once:
//   -12000  kSpgpBadPassphrase: the passphrase is wrong or missing (GPG_ERR_BAD_PASSPHRASE,
//           GPG_ERR_NO_PASSPHRASE).
//   -11995  kSpgpKeyNotFound: no such key on the key ring, or no key in an import file
//           (GPG_ERR_NO_PUBKEY, GPG_ERR_NOT_FOUND, an import that found nothing).
//   -11990  kSpgpPrivateKeyPresent: spgpkeyremove refuses a key whose private half is on the
//           ring; private keys are removed with GnuPG's own tools, which ask twice.
//   -11989  kSpgpAmbiguousKey: a key text answers to several different keys.
//   -11988  kSpgpBufferTooSmall: the result does not fit into the caller's buffer.
//   -n      any other GnuPG error: n is its gpg-error code (gpgme_err_code), 1..65535.
//
// Passphrases reach GnuPG through loopback pinentry and a passphrase callback, never a
// command line. Before and after every call that may use a private key, the agent's cached
// passphrases of the private keys involved are cleared, and conventional passphrases are never
// cached, so a wrong passphrase always fails (a passphrase test really tests). While the
// program clock holds a signing moment (PgpStampTime), signatures carry that moment: GPGME has
// no way to pass --faked-system-time, so such a signing run alone starts gpg directly with an
// argument vector (no shell) and the passphrase on a pipe.
#include <cstdint>

namespace zvl {

inline constexpr std::int32_t kSpgpBadPassphrase = -12000;
inline constexpr std::int32_t kSpgpKeyNotFound = -11995;
inline constexpr std::int32_t kSpgpPrivateKeyPresent = -11990;
inline constexpr std::int32_t kSpgpAmbiguousKey = -11989;
inline constexpr std::int32_t kSpgpBufferTooSmall = -11988;

// Encrypts and/or signs a file into `outputPath` (replaced). Flags are 0 or 1; `fixed5`,
// `fixed7` and `spare` are taken and unused. `recipients`: key texts separated by commas.
// `conventional` encrypts under `conventionalPassphrase` instead. `clearSign` makes a
// signature alone a clear-signed text. Armour is asked for when `armor` or `armor2` is 1.
// Encryption never adds the user's own "encrypt-to" keys and takes keys whose validity is
// unknown (remailer keys are never certified). On failure no output file is left.
std::int32_t spgpencodefile(const char* inputPath, const char* outputPath, std::int32_t encrypt,
                            std::int32_t sign, std::int32_t fixed5, std::int32_t conventional,
                            std::int32_t fixed7, std::int32_t armor, std::int32_t armor2,
                            std::int32_t clearSign, const char* recipients, const char* signer,
                            const char* signPassphrase, const char* conventionalPassphrase,
                            const char* spare);

// Decrypts (or, for a signed or clear-signed file, verifies and unwraps) into `outputPath`.
// `passphrase` empty: none. `result` receives the signature result line (status "1" when the
// file is not signed). On failure no output file is left.
std::int32_t spgpdecodefile(const char* inputPath, const char* outputPath, const char* passphrase,
                            char* result, std::int32_t resultSize = 256);

// The key ring listing: one CR LF-ended line per public key: private flag, TAB, key id, TAB,
// primary user id. Lines that do not fit are left out whole.
std::int32_t spgpkeyringid(char* buffer, std::int32_t size);

// The ten-field properties line of one key. Field 6 holds the key's state words, blank
// separated: "revoked", "expired", "disabled", "invalid" (empty for a usable key).
std::int32_t spgpkeyprops(const char* keyId, char* buffer, std::int32_t size);

// An armoured export of the key(s) the text names. `privateAndSignatures` 0: the public key
// alone, without third-party signatures; 1: with them, followed by the private key block when
// the private half is on the ring (GnuPG's own pinentry then asks for its passphrase).
// `singleKey` 1: exactly one key (the newest of several holding one address).
std::int32_t spgpkeyexport(const char* keyId, char* buffer, std::int32_t size,
                           std::int32_t privateAndSignatures, std::int32_t singleKey);

// Removes one public key from the ring.
std::int32_t spgpkeyremove(const char* keyId);

// Imports the keys of a file; the buffer receives a summary line and one line per key.
std::int32_t spgpkeyimportfile(const char* path, char* buffer, std::int32_t size);

// What a PGP file holds: 0 encrypted to public keys of which at least one private key is here
// (buffer: "Unknown keys: n", "Recipients: m", then the key ids of the recipients whose private
// key is here, TAB-separated; each line ended by CR LF), 5 conventionally encrypted,
// 4 not encrypted, 6 no private key of its recipients is here, 2 not PGP data,
// 3 a packet this layer cannot read; a negative code when the file cannot be read.
std::int32_t spgpanalyzefileex(const char* path, char* buffer, std::int32_t size);

// 0 when a key that can be used for encryption answers to the key id or address.
std::int32_t spgpkeyisonring(const char* keyIdOrAddress);

// The message for a code.
std::int32_t spgpgeterrorstring(std::int32_t code, char* buffer, std::int32_t size = 256);

}  // namespace zvl
