/*
 * Supplies random bytes, bounded numbers, fractions and text from one replaceable source. The free
 * functions draw through the pointer held in Current(), so swapping it redirects them all at once.
 */
#include "platform/random.h"

#include <sys/random.h>

#include <cerrno>
#include <stdexcept>

namespace zvl {

namespace {

class SystemSource : public RandomSource {
 public:
  void Bytes(void* out, std::size_t n) override {
    auto* p = static_cast<unsigned char*>(out);
    while (n > 0) {
      // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop
      // continues until the buffer is full.
      ssize_t got = getrandom(p, n, 0);
      if (got < 0) {
        if (errno == EINTR) continue;
        throw std::runtime_error("getrandom failed");
      }
      p += got;
      n -= static_cast<std::size_t>(got);
    }
  }
};

// The source in use; only tests ever point it elsewhere.
RandomSource*& Current() {
  static RandomSource* current = &SystemRandom();
  return current;
}

}  // namespace

std::uint32_t RandomSource::Below(std::uint32_t bound) {
  if (bound == 0) return 0;
  // Rejection sampling keeps every value equally likely.
  const std::uint32_t limit = UINT32_MAX - (UINT32_MAX % bound);
  std::uint32_t v;
  do {
    Bytes(&v, sizeof v);
  } while (v >= limit);
  return v % bound;
}

double RandomSource::Unit() {
  std::uint64_t v;
  Bytes(&v, sizeof v);
  // Keeps the top 53 bits, which a double holds exactly, so the largest result stays just below 1.
  return static_cast<double>(v >> 11) / static_cast<double>(1ULL << 53);
}

RandomSource& SystemRandom() {
  static SystemSource system;
  return system;
}

void SetRandomSource(RandomSource* source) { Current() = source ? source : &SystemRandom(); }

ScopedRandomSource::ScopedRandomSource(RandomSource& source) : previous_(Current()) {
  Current() = &source;
}

// Nested scopes must end in reverse order, or an older source comes back too early.
ScopedRandomSource::~ScopedRandomSource() { Current() = previous_; }

void RandomBytes(void* out, std::size_t n) { Current()->Bytes(out, n); }

std::uint32_t RandomBelow(std::uint32_t bound) { return bound == 0 ? 0 : Current()->Below(bound); }

double RandomUnit() { return Current()->Unit(); }

std::string RandomText(std::size_t length, const std::string& alphabet) {
  std::string s;
  s.reserve(length);
  for (std::size_t i = 0; i < length; ++i)
    s += alphabet[RandomBelow(static_cast<std::uint32_t>(alphabet.size()))];
  return s;
}

}  // namespace zvl
