#pragma once
// The stored form of secrets kept in the configuration file (account passwords, dial-up
// credentials, key passphrases) and of the Secure Mode passphrase held in memory:
// "@@@", 4 upper-case hex digits of a random 16-bit salt, then 2 hex digits for each byte of the
// enciphered text and one check byte. The bytes are enciphered with ChaCha20 and checked with an
// HMAC-SHA256 byte, both under keys derived from a 32-byte scramble key, so a stored form that
// does not check out under the key given (another key, a damaged text) gives the empty text
// rather than a wrong secret.
#include <filesystem>
#include <string>
#include <string_view>

namespace zvl {

inline constexpr std::string_view kScrambledPrefix = "@@@";

// The file in the data folder that holds this installation's scramble key (64 hex digits).
inline constexpr char kScrambleKeyFileName[] = "ZVLScramble.key";

// A text that begins with "@@@" is taken as a stored form and turned back into plain text (the
// empty text when its check fails); any other non-empty text is turned into its stored form.
// An empty text, "@@@" alone, or an empty key give the empty text.
std::string ScrambleSecret(const std::string& text, const std::string& key);

// The two directions without the choice by prefix: a plain text that itself begins with "@@@"
// still gets a stored form that gives it back. Empty text or key: the empty text.
std::string ScrambleToStored(const std::string& plain, const std::string& key);
std::string StoredToPlain(const std::string& stored, const std::string& key);

// The SHA-256 digest of `bytes` (32 bytes).
std::string Sha256(const std::string& bytes);

// A new random 32-byte key (for the Secure Mode passphrase, one per run).
std::string NewScrambleKey();

// The key of the secrets kept in the configuration file: read from kScrambleKeyFileName in
// the data folder, or made there with mode 0600 when the file does not exist yet. It is kept in
// State for the run. Empty, with `error` set, when the file can be neither read nor made, or
// holds no key; then no secret can be stored or read back.
const std::string& ConfigScrambleKey(std::string* error = nullptr);

// Reads or makes the key file at `path` (what ConfigScrambleKey does for the data folder).
std::string LoadOrCreateScrambleKey(const std::filesystem::path& path, std::string* error);

}  // namespace zvl
