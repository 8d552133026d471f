#include "platform/random.h"

#include <sys/random.h>

#include <cerrno>
#include <stdexcept>

namespace zvl {

void RandomBytes(void* out, std::size_t n) {
  auto* p = static_cast<unsigned char*>(out);
  while (n > 0) {
    ssize_t got = getrandom(p, n, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("getrandom failed");
    }
    p += got;
    n -= static_cast<std::size_t>(got);
  }
}

std::uint32_t RandomBelow(std::uint32_t bound) {
  if (bound == 0) return 0;
  // Rejection sampling keeps every value equally likely.
  const std::uint32_t limit = UINT32_MAX - (UINT32_MAX % bound);
  std::uint32_t v;
  do {
    RandomBytes(&v, sizeof v);
  } while (v >= limit);
  return v % bound;
}

double RandomUnit() {
  std::uint64_t v;
  RandomBytes(&v, sizeof v);
  return static_cast<double>(v >> 11) / static_cast<double>(1ULL << 53);
}

std::string RandomText(std::size_t length, const std::string& alphabet) {
  std::string s;
  s.reserve(length);
  for (std::size_t i = 0; i < length; ++i)
    s += alphabet[RandomBelow(static_cast<std::uint32_t>(alphabet.size()))];
  return s;
}

}  // namespace zvl
