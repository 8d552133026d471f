#pragma once
// The Type II key of a key ring block, as this client reads it. ZVL2's key import checks a
// fetched key with the same code before it offers or stores it, so a key it stores is one this
// client can use.
#include <string>
#include <vector>

#include "mix_crypto.h"

namespace mixmaste {

// Why a key block is not a key this client can use.
enum class KeyProblem {
  None,
  Undecodable,  // the key lines are not Base64
  WrongLength,  // the decoded key is not as long as the block's first line states
  NotMixKey,    // not a 1024-bit RSA key: another length, bit size or a short modulus
  IdMismatch,   // the key id is not the MD5 of modulus and exponent
};

// The key of a key ring block (the lines after its key id): "258", then Base64 of the bit
// length 1024 as two little-endian bytes, the modulus and the exponent, 128 bytes each, whose
// MD5 (in hex digits, either case) is `keyId`. Anything else is a problem, and `out` is then
// not to be used.
KeyProblem CheckKey(const std::string& keyId, const std::vector<std::string>& lines, RsaKey& out);

// CheckKey with this client's error text for a key it cannot use.
bool ParseKey(const std::string& keyId, const std::vector<std::string>& lines, RsaKey& out,
              std::string& error);

}  // namespace mixmaste
