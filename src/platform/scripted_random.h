#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>

#include "platform/random.h"

namespace zvl {

// A random source for tests: each draw takes the next scripted value r (0 <= r < 1).
// RandomUnit gives r, RandomBelow(n) gives floor(n * r), RandomBytes fills each byte with
// RandomBelow(256). An empty script gives 0. `drawn` counts the values taken.
class ScriptedRandom : public RandomSource {
 public:
  std::deque<double> units;
  int drawn = 0;

  void Bytes(void* out, std::size_t n) override;
  std::uint32_t Below(std::uint32_t bound) override;
  double Unit() override;
};

}  // namespace zvl
