/*
 * Answers draws from a queue of preset numbers; Bytes goes through Below and Below through Unit,
 * so each byte counts as one draw.
 */
#include "platform/scripted_random.h"

namespace zvl {

double ScriptedRandom::Unit() {
  ++drawn;
  if (units.empty()) return 0;
  double r = units.front();
  units.pop_front();
  return r < 0 ? 0 : (r >= 1 ? 0.999999999 : r);
}

std::uint32_t ScriptedRandom::Below(std::uint32_t bound) {
  if (bound == 0) return 0;
  // With bound 10, a scripted 0.37 gives 3.
  auto v = static_cast<std::uint32_t>(Unit() * bound);
  return v < bound ? v : bound - 1;
}

void ScriptedRandom::Bytes(void* out, std::size_t n) {
  auto* p = static_cast<unsigned char*>(out);
  for (std::size_t i = 0; i < n; ++i) p[i] = static_cast<unsigned char>(Below(256));
}

}  // namespace zvl
