/*
 * Looks up warnings already answered with OK, by whole key or by ending.
 */
#include "chain/chain_state.h"

#include <algorithm>

namespace zvl {

bool ConfirmedWarningList::Has(const std::string& key) const {
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

bool ConfirmedWarningList::AnyEndsWith(const std::string& suffix) const {
  return std::any_of(keys.begin(), keys.end(), [&](const std::string& k) {
    // The length test comes first, since the subtraction would wrap for a shorter key.
    return k.size() >= suffix.size() &&
           k.compare(k.size() - suffix.size(), suffix.size(), suffix) == 0;
  });
}

}  // namespace zvl
