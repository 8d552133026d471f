#pragma once
// Chain resolution: every "auto" hop of a chain becomes a remailer drawn at random among
// those that pass the hop check at that place; with no hops, the list of remailers an
// automatic hop could take, offered for the clipboard.
#include <string>
#include <vector>

namespace zvl {

struct ChainResolveRequest {
  int hopCount = 0;            // hops 0 .. hopCount-1 are used; 0 selects list mode
  int chainType = 0;           // 0 Cypherpunk, 1 Mixmaster
  std::string destination;     // the message's destination (or "Post:" newsgroup line)
  long long messageSize = 0;   // bytes; 0 when the caller has none
  bool limitsEnabled = false;  // the caller's HopLimits are enabled
  bool mixCheck = false;       // check candidates with a remix position code
  bool skipDirectiveChecks = false;
};

// Replaces each "auto" entry of `hops` (in chain order) by a remailer name. Returns -1 when
// every automatic hop was resolved (and always in list mode), else the 1-based number of the
// first hop that no remailer qualified for; the hops resolved before it keep their names.
int ResolveChain(std::vector<std::string>& hops, const std::vector<std::string>& directives,
                 const ChainResolveRequest& request);

}  // namespace zvl
