#pragma once
// Decryption of one PGP file, the armour's Version line, and the passphrase test.
#include <cstdint>
#include <istream>
#include <ostream>
#include <string>

namespace zvl {

// Decrypts (or verifies and unwraps) a PGP file into a new temporary file in the work folder
// (mode 0600) and returns its path, or the empty text. `passphrase`: of the key or the
// conventional encryption; kNoPassphraseMarker when the key has none; empty when none is known
// (the command line then lets pgp ask in a visible window). `errorCode` gets the library's
// code on failure (0 otherwise). `signatureText`: on entry, with the command line, a text
// beginning "Decrypt" asks to wait for the job's end while events run; on return, with the
// library, the signature result line (empty after a failure). The file returned is the
// caller's to delete. `outputFolder`: where it is made; empty for the work folder (PData 10).
std::string PgpDecryptFile(const std::string& inputPath, const std::string& passphrase,
                           std::int32_t& errorCode, std::string& signatureText,
                           const std::string& outputFolder = "");

// Copies `in` (from its current position to its end) to `out`, every line ended by CR LF.
// With `rewrite`, the first armour's header block is replaced by one Version line of the
// program's choosing (Cnf(0,14), else "N/A" for a clear-signed message, else one of the
// PGP 2.6 versions at random) and one empty line; a clear-signed message keeps its text and
// its "Hash:" header, and loses its other headers. True when the armour began with
// "-----BEGIN PGP *-----" and the last line copied is "-----END PGP *-----"; false without
// `rewrite`.
bool CopyArmorRewriteVersion(std::ostream& out, std::istream& in, bool rewrite);

// Proves that the passphrase opens the private key (key id or user id) by encrypting a test
// message to the key and decrypting it. The empty text on success, else the message to show.
// No file is left behind.
std::string TestPassphrase(const std::string& key, const std::string& passphrase);

}  // namespace zvl
