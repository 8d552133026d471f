#pragma once
// The same computations done with libgcrypt, as an independent reference for the library's own
// MD5, IDEA and cipher feedback.
#include <gcrypt.h>

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace zvl::test {

using Bytes = std::string;

inline void InitGcrypt() {
  static const bool done = [] {
    gcry_check_version(nullptr);
    gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    return true;
  }();
  (void)done;
}

inline Bytes GcryMd5(const Bytes& data) {
  InitGcrypt();
  Bytes out(16, '\0');
  gcry_md_hash_buffer(GCRY_MD_MD5, out.data(), data.data(), data.size());
  return out;
}

// IDEA with 64-bit cipher feedback and a zero starting vector (mode CFB of a 64-bit block cipher),
// or a single block in ECB mode.
inline Bytes GcryIdea(const Bytes& key, const Bytes& data, int mode, bool encrypt) {
  InitGcrypt();
  gcry_cipher_hd_t h;
  if (gcry_cipher_open(&h, GCRY_CIPHER_IDEA, mode, 0))
    throw std::runtime_error("no IDEA in libgcrypt");
  gcry_cipher_setkey(h, key.data(), key.size());
  if (mode == GCRY_CIPHER_MODE_CFB) {
    std::array<unsigned char, 8> iv{};
    gcry_cipher_setiv(h, iv.data(), iv.size());
  }
  Bytes out(data.size(), '\0');
  gcry_error_t err = encrypt
                         ? gcry_cipher_encrypt(h, out.data(), out.size(), data.data(), data.size())
                         : gcry_cipher_decrypt(h, out.data(), out.size(), data.data(), data.size());
  gcry_cipher_close(h);
  if (err) throw std::runtime_error("libgcrypt IDEA failed");
  return out;
}

inline Bytes Hex(const Bytes& b) {
  static const char* d = "0123456789abcdef";
  std::string s;
  for (unsigned char c : b) {
    s += d[c >> 4];
    s += d[c & 15];
  }
  return s;
}

inline Bytes Unhex(const std::string& s) {
  Bytes b;
  for (size_t i = 0; i + 1 < s.size(); i += 2)
    b += static_cast<char>(std::stoi(s.substr(i, 2), nullptr, 16));
  return b;
}

}  // namespace zvl::test
