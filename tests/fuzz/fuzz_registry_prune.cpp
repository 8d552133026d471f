// Pruning of the prior reply-block record sets over raw text: the result fits the limit, and
// pruning it again changes nothing. A short limit lets short inputs reach every pass.
#include <string>

#include "fuzz_support.h"
#include "nym/nym_registry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zvl::fuzz::FreshState();
  constexpr std::size_t kLimit = 400;
  const std::string pruned = zvl::PrunePriorRecords(zvl::fuzz::Bytes(data, size), kLimit);
  if (pruned.size() > kLimit) zvl::fuzz::Fail("pruned sets over the limit");
  if (zvl::PrunePriorRecords(pruned, kLimit) != pruned)
    zvl::fuzz::Fail("pruning the pruned sets changed them");
  return 0;
}
