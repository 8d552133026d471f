/*
 * Appends a path to the decrypt queue after a linear, case-sensitive scan for duplicates.
 */
#include "core/decrypt_queue_store.h"

#include "core/state.h"

namespace zvl {

namespace {
constexpr int kGrowth = 20;
}

bool StoreInDecryptQueue(const std::string& path) {
  auto& st = St();
  for (int i = 0; i < st.DecryptQueueCount; ++i)
    if (st.DecryptQueue[static_cast<std::size_t>(i)] == path) return false;
  // Storage holds one element more than the capacity: at 20 there are 21, so index 20 still fits
  // and growth waits for count 21.
  if (st.DecryptQueueCapacity == 0 || st.DecryptQueueCapacity < st.DecryptQueueCount) {
    st.DecryptQueueCapacity += kGrowth;
    st.DecryptQueue.resize(static_cast<std::size_t>(st.DecryptQueueCapacity) + 1);
  }
  st.DecryptQueue[static_cast<std::size_t>(st.DecryptQueueCount)] = path;
  st.DecryptQueueCount += 1;
  return true;
}

}  // namespace zvl
