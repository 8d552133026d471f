#pragma once
#include <string>
#include <vector>

namespace zvl {

// The keys of the warnings the user has answered with OK in the current run (a queueing run,
// a nym configuration message). Each key is kept whole, so an earlier key never confirms
// another key that merely occurs inside it ("%%%alpha" does not confirm "%%%alp").
struct ConfirmedWarningList {
  std::vector<std::string> keys;

  void Clear() { keys.clear(); }
  void Add(const std::string& key) { keys.push_back(key); }
  bool Has(const std::string& key) const;
  // Whether some key ends with `suffix` (a remailer's "%%%" + name).
  bool AnyEndsWith(const std::string& suffix) const;
};

// Run-time state owned by the remailer chain engine; part of the one State object (core/state.h).
struct ChainState {
  // Reset by the callers at the start of each run; the hop check only adds to it.
  ConfirmedWarningList ConfirmedWarnings;
};

}  // namespace zvl
