#pragma once
// Keys in and out of the key ring, one road per PGP back end (PData 12: "0" our pgp program,
// anything else the PGP library layer).
#include <string>
#include <vector>

namespace zvl {

// The public key a user text names, ASCII-armoured; the empty text on failure, with the
// message for the caller to show in `errText` (emptied on entry). `user` is a key id, an
// address or a user id; anything from its first three blanks on is ignored, so a key combo
// entry can be passed whole. The program road may name a key ring file in parentheses after
// the key: "0x12345678 (/path/ring.pgp)".
std::string ExtractPublicKey(const std::string& user, std::string& errText);

// Adds the keys of a file to the key ring. A missing file does nothing. Failures of the
// library road are shown; the program road shows the program's own dialogue. The keys that
// came in new or changed are written to the event log with their fingerprints. False only
// after a failure that was shown.
bool ImportKeyFile(const std::string& file);

// Takes keys from the clipboard: PGP key blocks go to the key ring, one Mixmaster key entry
// (list line, empty line, key block) to the Mixmaster list and key ring. Reports every outcome.
void ImportKeysFromClipboard();

// --- pieces of the above, for the key windows and tests ---

// The key text of a user text: the part before its first three blanks.
std::string KeyTextOf(const std::string& user);

// The program road's key text and key ring file (empty when none) of a user text: cut to 90
// characters; "(ring)" splits off a key ring file; a key id keeps only its first word.
void SplitProgramKeyText(const std::string& user, std::string& key, std::string& keyRing);

// Clipboard text with its line ends made CR LF and the dash escapes of a signed message
// ("- -----") taken off armour lines.
std::string CleanClipboardText(const std::string& text);

// The Mixmaster key entry of a clipboard text (list line, CR LF, CR LF, the key block, CR LF),
// or the empty text when the text is not one list line followed by one key block.
std::string MixKeyEntryOf(const std::string& text);

// One key as the log shows it after an import.
struct ImportedKey {
  std::string fingerprint;  // upper-case hex
  std::string userId;
  bool isNew = false;  // else it was on the ring and changed
};

// What the ring held of the keys a key file names, taken before and after an import, and the
// keys that are new or changed between the two.
class KeyRingSnapshot {
 public:
  // Reads the fingerprints the file holds (nothing is imported) and the ring's state of them.
  explicit KeyRingSnapshot(const std::string& keyFile);
  // The keys of the file that are new on the ring or changed since the snapshot was taken.
  std::vector<ImportedKey> Changes() const;

 private:
  std::vector<std::string> fprs_;
  std::vector<std::pair<std::string, std::string>> before_;  // fingerprint, state digest
};

// Writes one log line per key (language text 740, the fingerprint in groups of four, the user
// id; language text 741 for a key that was on the ring and changed).
void LogImportedKeys(const std::vector<ImportedKey>& keys);

// The keys of a key file that importing it would add to the ring or change there, worked out
// in a throwaway GnuPG home made in `folder` (removed again): the user's ring is not touched.
// False, with `error`, when the file cannot be read that way.
bool PreviewKeyImport(const std::string& keyFile, const std::string& folder,
                      std::vector<ImportedKey>& keys, std::string& error);

// Whether a key file holds a PGP key at all; else `reason` says why: GnuPG's error text, or
// language text 908 when GnuPG read the file and found no key in it. Nothing is imported.
bool KeyFileHoldsKeys(const std::string& keyFile, std::string& reason);

// A fingerprint in groups of four hexadecimal digits separated by blanks.
std::string FingerprintGroups(const std::string& fpr);

}  // namespace zvl
