#include "type2_key.h"

#include "mix_text.h"

namespace mixmaste {

KeyProblem CheckKey(const std::string& keyId, const std::vector<std::string>& lines, RsaKey& out) {
  constexpr std::size_t kBlockBytes = 2 + 2 * kRsaBytes;
  if (lines.empty()) return KeyProblem::NotMixKey;
  std::string text, bytes;
  for (std::size_t i = 1; i < lines.size(); ++i) text += lines[i];
  if (!Base64Decode(text, bytes)) return KeyProblem::Undecodable;
  if (Trim(lines[0]) != std::to_string(bytes.size())) return KeyProblem::WrongLength;
  if (bytes.size() != kBlockBytes) return KeyProblem::NotMixKey;
  const unsigned bitsLength = (unsigned char)bytes[0] | (unsigned char)bytes[1] << 8;
  out.modulus = bytes.substr(2, kRsaBytes);
  out.exponent = bytes.substr(2 + kRsaBytes, kRsaBytes);
  if (bitsLength != 1024 || !((unsigned char)out.modulus[0] & 0x80)) return KeyProblem::NotMixKey;
  if (Hex(Md5(out.modulus + out.exponent)) != Lower(keyId)) return KeyProblem::IdMismatch;
  return KeyProblem::None;
}

bool ParseKey(const std::string& keyId, const std::vector<std::string>& lines, RsaKey& out,
              std::string& error) {
  switch (CheckKey(keyId, lines, out)) {
    case KeyProblem::None: return true;
    case KeyProblem::IdMismatch:
      error = "the key " + keyId + " does not match its key id";
      return false;
    default: error = "the key " + keyId + " is not a 1024-bit Mixmaster key"; return false;
  }
}

}  // namespace mixmaste
