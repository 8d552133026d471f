#pragma once
// The primitives a Mixmaster (Type II) packet is made of, on libgcrypt: MD5, 3DES-EDE in CBC
// mode, RSA with PKCS#1 v1.5 padding; Base64 for the key ring and the packet text. Random
// bytes come from the system's random source.
#include <string>

namespace mixmaste {

// A remailer's public key as the key ring stores it: modulus and exponent, big-endian,
// 128 bytes each.
struct RsaKey {
  std::string modulus, exponent;
};

constexpr std::size_t kRsaBytes = 128;
constexpr std::size_t kDesKeyBytes = 24;
constexpr std::size_t kIvBytes = 8;

std::string Md5(const std::string& bytes);
std::string Hex(const std::string& bytes);  // lower case
std::string RandomString(std::size_t n);

// A fresh random 3DES key that the cipher accepts (weak keys are drawn again).
std::string NewDesKey();
// Encrypts `data` (a multiple of 8 bytes) in place under a 24-byte key and an 8-byte IV.
bool Des3CbcEncrypt(const std::string& key, const std::string& iv, std::string& data);

// Encrypts a short secret to the key with PKCS#1 v1.5 padding; the result is 128 bytes.
bool RsaEncrypt(const RsaKey& key, const std::string& plain, std::string& out, std::string& error);

std::string Base64(const std::string& bytes);
// Decodes Base64, ignoring line ends and blanks; false on any other character.
bool Base64Decode(const std::string& text, std::string& out);

}  // namespace mixmaste
