#include "chain/padding.h"

#include <cmath>

#include "chain/text_helpers.h"
#include "core/util_text.h"
#include "platform/random.h"

namespace zvl {

namespace {

constexpr long kKilobyte = 1024;
constexpr long kMaxPadding = 512000;
constexpr int kLineChars = 62;
constexpr long kLineBytes = 64;  // the characters and the CR LF

}  // namespace

const std::string& PaddingAlphabet() {
  static const std::string alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  return alphabet;
}

char RandomPaddingChar() {
  const std::string& a = PaddingAlphabet();
  auto i = static_cast<std::size_t>(std::floor(RandomUnit() * static_cast<double>(a.size())));
  return a[i < a.size() ? i : a.size() - 1];
}

long PaddingBytes(const std::string& paddingText) {
  // Clamped as a double first, so a huge number never overflows the whole number.
  const double bytes = std::trunc(SafeVal(paddingText) * kKilobyte);
  long size = static_cast<long>(std::fmax(std::fmin(bytes, kMaxPadding), -kMaxPadding));
  if (size != 0 && chaintext::ContainsNoCase(paddingText, "r")) {
    const long half = size / 2;
    size = half + static_cast<long>(std::floor(static_cast<double>(half) * RandomUnit()));
  }
  return size;
}

std::string PaddingBlock(long sizeBytes) {
  if (sizeBytes == 0) return {};
  std::string block = "\r\n-----BEGIN GARBAGE-----\r\n";
  const long lines = sizeBytes < kLineBytes ? 0 : sizeBytes / kLineBytes;
  block.reserve(block.size() + static_cast<std::size_t>(lines) * kLineBytes + 32);
  // One draw of random bytes for the whole block: a byte's top six bits are position
  // floor(r * 64) for r = byte / 256, uniform like a draw of its own, at one system call.
  std::string bytes(static_cast<std::size_t>(lines) * kLineChars, '\0');
  RandomBytes(bytes.data(), bytes.size());
  const std::string& a = PaddingAlphabet();
  for (long l = 0; l < lines; ++l) {
    for (int c = 0; c < kLineChars; ++c)
      block +=
          a[static_cast<unsigned char>(bytes[static_cast<std::size_t>(l * kLineChars + c)]) >> 2];
    block += "\r\n";
  }
  return block + "-----END GARBAGE-----\r\n";
}

void WriteGarbagePadding(std::ostream& out, const std::string& paddingText) {
  out << PaddingBlock(PaddingBytes(paddingText));
}

}  // namespace zvl
