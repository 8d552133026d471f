/*
 * Wraps libgcrypt and the system's random source in functions that take and return byte strings.
 * Functions that use libgcrypt start it through InitGcrypt, either directly or by making a Cipher,
 * so callers need no setup call. Small owner types release the library's handles on every return
 * path. Failures come back as false, with a text from RsaEncrypt; the packet code must check them
 * before it uses the output.
 */
#include "mix_crypto.h"

#include <gcrypt.h>

#include <cstring>

#include "platform/random.h"

namespace mixmaste {

namespace {

// The static local makes the setup run once, even with several threads. The library requires the
// version check before its other calls, and the setup is declared finished last.
void InitGcrypt() {
  static const bool done = [] {
    gcry_check_version(nullptr);
    gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
    gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    return true;
  }();
  (void)done;
}

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// gcry_cipher_hd_t with its end tied to scope.
struct Cipher {
  gcry_cipher_hd_t h = nullptr;
  Cipher() {
    InitGcrypt();
    // A failed open leaves h null, which the users of Cipher test; closing a null handle does
    // nothing.
    if (gcry_cipher_open(&h, GCRY_CIPHER_3DES, GCRY_CIPHER_MODE_CBC, 0)) h = nullptr;
  }
  ~Cipher() { gcry_cipher_close(h); }
};

// Owns one S-expression. Like Cipher and Mpi it must not be copied, or the handle would be
// released twice.
struct Sexp {
  gcry_sexp_t s = nullptr;
  ~Sexp() { gcry_sexp_release(s); }
};

struct Mpi {
  gcry_mpi_t m = nullptr;
  ~Mpi() { gcry_mpi_release(m); }
};

}  // namespace

std::string Md5(const std::string& bytes) {
  InitGcrypt();
  std::string out(16, '\0');
  gcry_md_hash_buffer(GCRY_MD_MD5, out.data(), bytes.data(), bytes.size());
  return out;
}

std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

std::string RandomString(std::size_t n) {
  std::string out(n, '\0');
  zvl::RandomBytes(out.data(), n);
  return out;
}

std::string NewDesKey() {
  Cipher c;
  for (;;) {
    std::string key = RandomString(kDesKeyBytes);
    // setkey reports a weak key as an error, which leads to another draw. Without a cipher the
    // first key is returned, as the loop could not end otherwise; Des3CbcEncrypt then reports the
    // failure.
    if (!c.h || gcry_cipher_setkey(c.h, key.data(), key.size()) == 0) return key;
  }
}

bool Des3CbcEncrypt(const std::string& key, const std::string& iv, std::string& data) {
  Cipher c;
  // No padding is added, so the length must already be whole 8-byte blocks, and the result is
  // exactly as long as the input.
  if (!c.h || data.size() % 8 != 0) return false;
  return gcry_cipher_setkey(c.h, key.data(), key.size()) == 0 &&
         gcry_cipher_setiv(c.h, iv.data(), iv.size()) == 0 &&
         gcry_cipher_encrypt(c.h, data.data(), data.size(), nullptr, 0) == 0;
}

// Each step runs only if the one before it succeeded, so err keeps the first error. The key
// numbers are read as unsigned big-endian, the library adds the PKCS#1 padding, and the result is
// the number under the token "a".
bool RsaEncrypt(const RsaKey& key, const std::string& plain, std::string& out, std::string& error) {
  InitGcrypt();
  Mpi n, e;
  Sexp pub, data, result;
  gcry_error_t err =
      gcry_mpi_scan(&n.m, GCRYMPI_FMT_USG, key.modulus.data(), key.modulus.size(), nullptr);
  if (!err)
    err = gcry_mpi_scan(&e.m, GCRYMPI_FMT_USG, key.exponent.data(), key.exponent.size(), nullptr);
  if (!err) err = gcry_sexp_build(&pub.s, nullptr, "(public-key (rsa (n %m) (e %m)))", n.m, e.m);
  if (!err)
    err = gcry_sexp_build(&data.s, nullptr, "(data (flags pkcs1) (value %b))",
                          static_cast<int>(plain.size()), plain.data());
  if (!err) err = gcry_pk_encrypt(&result.s, data.s, pub.s);
  Mpi a;
  if (!err) {
    Sexp token;
    token.s = gcry_sexp_find_token(result.s, "a", 0);
    if (token.s) a.m = gcry_sexp_nth_mpi(token.s, 1, GCRYMPI_FMT_USG);
  }
  unsigned char* buf = nullptr;
  std::size_t len = 0;
  if (!err && a.m) err = gcry_mpi_aprint(GCRYMPI_FMT_USG, &buf, &len, a.m);
  // The length test must come before the zero fill below, where kRsaBytes - len would wrap around
  // for a longer number. A 127-byte result gets one zero byte in front.
  if (err || !a.m || len > kRsaBytes) {
    error = std::string("RSA encryption failed: ") + (err ? gcry_strerror(err) : "no result");
    gcry_free(buf);
    return false;
  }
  // The number may be shorter than the modulus: the block is always 128 bytes.
  out.assign(kRsaBytes - len, '\0');
  out.append(reinterpret_cast<char*>(buf), len);
  gcry_free(buf);
  return true;
}

std::string Base64(const std::string& bytes) {
  std::string out;
  std::size_t i = 0;
  // Written as i + 2 < size, because size - 2 would wrap around for inputs shorter than two bytes.
  for (; i + 2 < bytes.size(); i += 3) {
    unsigned v = (unsigned char)bytes[i] << 16 | (unsigned char)bytes[i + 1] << 8 |
                 (unsigned char)bytes[i + 2];
    for (int s = 18; s >= 0; s -= 6) out += kAlphabet[(v >> s) & 63];
  }
  // One byte left over gives two characters and "==", two bytes give three and "=". The single
  // byte "M" (0x4D) becomes "TQ==".
  if (i < bytes.size()) {
    unsigned v = (unsigned char)bytes[i] << 16;
    if (i + 1 < bytes.size()) v |= (unsigned char)bytes[i + 1] << 8;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

bool Base64Decode(const std::string& text, std::string& out) {
  out.clear();
  unsigned v = 0;
  int bits = 0;
  bool ended = false;
  for (char ch : text) {
    if (ch == '\r' || ch == '\n' || ch == ' ' || ch == '\t') continue;
    if (ch == '=') {
      ended = true;
      continue;
    }
    // strchr also finds the closing NUL of the alphabet, so a NUL in the text has to be ruled out
    // first.
    const char* p = ch ? std::strchr(kAlphabet, ch) : nullptr;
    if (!p || ended) return false;
    v = (v << 6) | static_cast<unsigned>(p - kAlphabet);
    bits += 6;
    // Bits gather in v until a byte is complete. For "TQ==", 19 and 16 make 12 bits with the value
    // 1232; shifting by 4 gives 77, "M", and the last 4 bits are dropped.
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((v >> bits) & 0xFF);
    }
  }
  return true;
}

}  // namespace mixmaste
