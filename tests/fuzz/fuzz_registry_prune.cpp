// Pruning of the prior reply-block record sets over raw text: the result fits the limit, and
// pruning it again changes nothing.
#include <string>

#include "fuzz_support.h"
#include "nym/nym_registry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zvl::fuzz::FreshState();
  const std::string pruned = zvl::PrunePriorRecords(zvl::fuzz::Bytes(data, size));
  if (pruned.size() > zvl::kRegistryTextLimit) zvl::fuzz::Fail("pruned sets over the limit");
  if (zvl::PrunePriorRecords(pruned) != pruned) zvl::fuzz::Fail("pruning the pruned sets changed them");
  return 0;
}
