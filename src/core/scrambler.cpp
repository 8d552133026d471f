/*
 * Turns secrets into a keyed, checked text form and back, and loads or makes the key file they
 * depend on. Both directions derive two keys from the scramble key with HMAC-SHA256, run ChaCha20
 * with one of them and compute the check with the other. Writing uses the long form, while reading
 * picks the long or short form by the character after the prefix. Failures below the entry points
 * come back as empty strings or false and end as an empty result. The configuration key is cached
 * in State together with the path it came from.
 */
#include "core/scrambler.h"

#include <fcntl.h>
#include <gcrypt.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>

#include "core/state.h"
#include "core/text_basics.h"
#include "platform/files.h"
#include "platform/random.h"

namespace zvl {

namespace {

constexpr std::size_t kKeyBytes = 32;
const char kHex[] = "0123456789ABCDEF";

// libgcrypt wants its version check before other calls and its set-up finished once per process.
// If other code has already finished it, the control calls are skipped.
void InitGcrypt() {
  static std::once_flag once;
  std::call_once(once, [] {
    gcry_check_version(nullptr);
    if (!gcry_control(GCRYCTL_INITIALIZATION_FINISHED_P)) {
      gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
      gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    }
  });
}

// Gives 32 raw bytes, or an empty string on a library failure, which callers test for. The digest
// is copied out before the close because its memory belongs to the handle.
std::string Hmac(const std::string& key, const std::string& data) {
  InitGcrypt();
  gcry_md_hd_t md = nullptr;
  if (gcry_md_open(&md, GCRY_MD_SHA256, GCRY_MD_FLAG_HMAC) != 0) return {};
  std::string out;
  if (gcry_md_setkey(md, key.data(), key.size()) == 0) {
    gcry_md_write(md, data.data(), data.size());
    const unsigned char* d = gcry_md_read(md, GCRY_MD_SHA256);
    if (d) out.assign(reinterpret_cast<const char*>(d), 32);
  }
  gcry_md_close(md);
  return out;
}

}  // namespace

std::string Sha256(const std::string& bytes) {
  InitGcrypt();
  std::string out(32, '\0');
  gcry_md_hash_buffer(GCRY_MD_SHA256, out.data(), bytes.data(), bytes.size());
  return out;
}

namespace {

// XORs `bytes` with the ChaCha20 stream of the key and nonce; false on any library failure.
bool ChaCha(const std::string& key, const std::string& nonce, std::string& bytes) {
  InitGcrypt();
  gcry_cipher_hd_t h = nullptr;
  if (gcry_cipher_open(&h, GCRY_CIPHER_CHACHA20, GCRY_CIPHER_MODE_STREAM, 0) != 0) return false;
  // A null input with length 0 makes libgcrypt work in place on `bytes`. Because the stream is
  // XORed in, this same call also deciphers.
  bool ok = gcry_cipher_setkey(h, key.data(), key.size()) == 0 &&
            gcry_cipher_setiv(h, nonce.data(), nonce.size()) == 0 &&
            gcry_cipher_encrypt(h, bytes.data(), bytes.size(), nullptr, 0) == 0;
  gcry_cipher_close(h);
  return ok;
}

struct DerivedKeys {
  std::string cipher, check;
};

// Separate keys for the stream and for the check byte.
DerivedKeys Derive(const std::string& key) {
  return {Hmac(key, "ZVL scramble stream"), Hmac(key, "ZVL scramble check")};
}

// High byte first, the order UnscrambleShort reads back: 0x1234 becomes the bytes 12 34.
std::string SaltBytes(std::uint16_t salt) {
  return {static_cast<char>(salt >> 8), static_cast<char>(salt & 0xFF)};
}

char CheckByte(const DerivedKeys& k, std::uint16_t salt, const std::string& plain) {
  std::string mac = Hmac(k.check, SaltBytes(salt) + plain);
  return mac.empty() ? 0 : mac[0];
}

// The nonce carries the check byte as well as the salt, so two secrets that draw the same
// salt still get different streams unless their check bytes agree too.
std::string Nonce(std::uint16_t salt, char check) {
  std::string n = SaltBytes(salt) + std::string(1, check);
  // Two salt bytes and the check byte, then nine zero bytes to fill the 12-byte nonce.
  n.resize(12, '\0');
  return n;
}

std::string ToHex(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  return out;
}

// Fails on an odd length or a character that is no hex digit, and `out` may then hold the bytes
// decoded so far. Empty input succeeds with empty output. "4F" gives 4 * 16 + 15 = 79.
bool FromHex(std::string_view hex, std::string& out) {
  if (hex.size() % 2) return false;
  out.clear();
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    int hi = HexDigit(hex[i]), lo = HexDigit(hex[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out += static_cast<char>(hi * 16 + lo);
  }
  return true;
}

constexpr char kFormTag = 'Z';  // after "@@@": the long-check form (never a hex digit)
constexpr std::size_t kNonceBytes = 12;
constexpr std::size_t kTagBytes = 16;

// The stored form: "@@@Z", a random nonce, the enciphered text and a 128-bit check over all
// of it (encrypt then check), each in hex.
std::string Scramble(const std::string& plain, const std::string& key) {
  DerivedKeys k = Derive(key);
  if (k.cipher.empty() || k.check.empty()) return {};
  // A nonce repeated under one key would repeat the stream, and XORing two stored texts would then
  // cancel it out, so each call draws a new one.
  std::string nonce(kNonceBytes, '\0');
  RandomBytes(nonce.data(), nonce.size());
  std::string bytes = plain;
  if (!ChaCha(k.cipher, nonce, bytes)) return {};
  std::string tag = Hmac(k.check, std::string(1, kFormTag) + nonce + bytes);
  if (tag.size() < kTagBytes) return {};
  tag.resize(kTagBytes);
  // A 5-byte secret takes 3 + 1 + 24 + 10 + 32 = 70 characters.
  return std::string(kScrambledPrefix) + kFormTag + ToHex(nonce) + ToHex(bytes) + ToHex(tag);
}

std::string UnscrambleLong(std::string_view body, const DerivedKeys& k) {
  std::string all;
  // Nonce and tag need 28 bytes (56 hex digits), which keeps the subtractions below from wrapping.
  // Exactly 28 bytes means an empty enciphered text.
  if (!FromHex(body, all) || all.size() < kNonceBytes + kTagBytes) return {};
  std::string nonce = all.substr(0, kNonceBytes);
  std::string bytes = all.substr(kNonceBytes, all.size() - kNonceBytes - kTagBytes);
  std::string tag = all.substr(all.size() - kTagBytes);
  std::string want = Hmac(k.check, std::string(1, kFormTag) + nonce + bytes);
  if (want.size() < kTagBytes) return {};
  // Differences are gathered over all 16 bytes without an early exit, so the time taken does not
  // tell where the first mismatch lies.
  unsigned diff = 0;
  for (std::size_t i = 0; i < kTagBytes; ++i) diff |= static_cast<unsigned char>(want[i] ^ tag[i]);
  if (diff != 0 || !ChaCha(k.cipher, nonce, bytes)) return {};
  return bytes;
}

// The short form earlier versions wrote (a 16-bit salt and a one-byte check): still read, and
// written in the long form at the next save.
std::string UnscrambleShort(std::string_view body, const DerivedKeys& k) {
  std::string saltBytes, bytes;
  // Four salt digits and two for the check byte are the least accepted, so `bytes` has a last byte
  // to take. "12345A7F" reads as salt 0x1234, enciphered byte 5A and check 7F.
  if (body.size() < 6 || !FromHex(body.substr(0, 4), saltBytes) || !FromHex(body.substr(4), bytes))
    return {};
  auto salt = static_cast<std::uint16_t>((static_cast<unsigned char>(saltBytes[0]) << 8) |
                                         static_cast<unsigned char>(saltBytes[1]));
  char check = bytes.back();
  bytes.pop_back();
  if (!ChaCha(k.cipher, Nonce(salt, check), bytes)) return {};
  // This check covers the plain text, so it can be tested only after deciphering, unlike the long
  // form's.
  if (CheckByte(k, salt, bytes) != check) return {};
  return bytes;
}

std::string Unscramble(std::string_view stored, const std::string& key) {
  // Callers must have matched the prefix first, since substr throws on a text shorter than it.
  std::string_view body = stored.substr(kScrambledPrefix.size());
  DerivedKeys k = Derive(key);
  if (k.cipher.empty() || k.check.empty()) return {};
  if (!body.empty() && body[0] == kFormTag) return UnscrambleLong(body.substr(1), k);
  return UnscrambleShort(body, k);
}

bool ReadKeyFile(const std::filesystem::path& path, std::string& key, std::string* error) {
  std::string text;
  if (!ReadFileBytes(path, text)) {
    if (error) *error = "cannot read the scramble key file " + path.string();
    return false;
  }
  // Only the first 64 characters count, so the line end CreateKeyFile adds is ignored. On failure
  // `key` may be partly filled, and the callers clear it.
  if (text.size() < 2 * kKeyBytes ||
      !FromHex(std::string_view(text).substr(0, 2 * kKeyBytes), key)) {
    if (error) *error = "the scramble key file " + path.string() + " holds no key";
    return false;
  }
  return true;
}

// Made exclusively, so two starts can never write different keys into one file.
bool CreateKeyFile(const std::filesystem::path& path, std::string& key, std::string* error) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    if (error)
      *error = "cannot create the scramble key file " + path.string() + ": " + std::strerror(errno);
    return false;
  }
  key = NewScrambleKey();
  std::string text = ToHex(key) + "\r\n";
  // A short write counts as failure, and fsync pushes the key to disk before any secret is stored
  // under it.
  bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
            ::fsync(fd) == 0;
  // Saved here because close and unlink may overwrite errno before the message is built.
  int savedErrno = errno;
  ok = ::close(fd) == 0 && ok;
  // A partial file left behind would be found at the next start and block the making of a new key.
  if (!ok) {
    ::unlink(path.c_str());
    key.clear();
    if (error)
      *error =
          "cannot write the scramble key file " + path.string() + ": " + std::strerror(savedErrno);
  }
  return ok;
}

}  // namespace

std::string ScrambleSecret(const std::string& text, const std::string& key) {
  if (text.empty() || key.empty() || text == kScrambledPrefix) return {};
  if (text.compare(0, kScrambledPrefix.size(), kScrambledPrefix) == 0) return Unscramble(text, key);
  return Scramble(text, key);
}

std::string ScrambleToStored(const std::string& plain, const std::string& key) {
  if (plain.empty() || key.empty()) return {};
  return Scramble(plain, key);
}

std::string StoredToPlain(const std::string& stored, const std::string& key) {
  if (key.empty() || stored.compare(0, kScrambledPrefix.size(), kScrambledPrefix) != 0) return {};
  return Unscramble(stored, key);
}

std::string NewScrambleKey() {
  std::string key(kKeyBytes, '\0');
  RandomBytes(key.data(), key.size());
  return key;
}

std::string LoadOrCreateScrambleKey(const std::filesystem::path& path, std::string* error) {
  std::string key;
  std::error_code ec;
  if (std::filesystem::exists(path, ec)) {
    if (!ReadKeyFile(path, key, error)) key.clear();
    return key;
  }
  if (CreateKeyFile(path, key, error)) return key;
  // Another writer may have made it between the test and the exclusive create.
  if (std::filesystem::exists(path, ec) && !ReadKeyFile(path, key, error)) key.clear();
  return key;
}

const std::string& ConfigScrambleKey(std::string* error) {
  State& s = St();
  std::filesystem::path path = s.DataDir / kScrambleKeyFileName;
  // Reloads when no key is held or the data folder has changed since the last load.
  if (s.ConfigScrambleKey.empty() || s.ConfigScrambleKeyFile != path) {
    std::error_code ec;
    if (s.ScrambleKeyLost && !std::filesystem::exists(path, ec)) {
      // A new key would hide the loss: secrets stored under the lost one stay unreadable.
      if (error) *error = "the scramble key file " + path.string() + " is missing";
      s.ConfigScrambleKey.clear();
      return s.ConfigScrambleKey;
    }
    s.ConfigScrambleKey = LoadOrCreateScrambleKey(path, error);
    // The path is recorded only with a usable key, so after a failure the next call tries again.
    s.ConfigScrambleKeyFile = s.ConfigScrambleKey.empty() ? std::filesystem::path() : path;
  }
  return s.ConfigScrambleKey;
}

}  // namespace zvl
