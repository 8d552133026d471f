#pragma once
// Encryption and signing of one file through the PGP back end chosen by PData 12: the PGP
// library layer (spgp.h) when it is not 0, our pgp program (PGP 2.6 command lines, run through
// the DOS helper runner) when it is.
#include <string>

namespace zvl {

// As a key passphrase: the key has none (signing, decryption, stored key passphrases).
inline const std::string kNoPassphraseMarker = std::string(1, '\x04') + "NONE";

// True when PData 12 chooses the PGP 2.6 command-line back end.
bool UsesPgpProgram();

// Where PgpEncryptFile writes: the input's folder and name without its last extension, then
// ".pgp" (binary) or ".asc" (armoured). An input that already has that name (x.asc armoured)
// gets the extension added instead (x.asc.asc), so the input is never taken for the output.
std::string PgpOutputPath(const std::string& inputPath, bool binaryOutput);

// Turns a plain file into a PGP file beside it (at PgpOutputPath, replacing a file of that name:
// callers hand it a file of their own, never one of the user's) and returns its path, or the
// empty text (with
// `errText` saying why, or empty when there was nothing to do or the input is missing).
//  mode 0: conventional encryption under `keysOrPassphrase`.
//  mode 1: public-key encryption to `keysOrPassphrase` (key ids, user ids or addresses,
//          blank-separated; empty for a signature alone) and/or a signature by `signer` with
//          `passphrase` (kNoPassphraseMarker: the key has none). Each address of several is
//          resolved to its own key.
// `signer` is trimmed and comes back as it was resolved (key id, or address in angle
// brackets). `clearSign` (library) asks for a clear-signed text when only signing; the command
// line's armoured signature is always clear-signed. `binaryOutput` non-zero: binary, else
// armoured. With the book option "Alter PGP time-stamp" (Cnf(2,6) = 1) a signature carries
// today's date at 00:00:01 GMT. The input is never changed; our copy of the passphrase is
// overwritten before this returns.
std::string PgpEncryptFile(const std::string& inputPath, std::string keysOrPassphrase, int mode,
                           std::string& errText, std::string& signer, const std::string& passphrase,
                           int clearSign, int binaryOutput);

// A path as one argument of a pgp command line: quoted for the shell, and never read as an
// option.
std::string PathArgument(const std::string& path);

// Keeps the output file of a failed command line for the DOS error window, deleting the one
// kept before (St().pgp.DosErrorFile).
void KeepDosErrorFile(const std::string& outputFile);

}  // namespace zvl
