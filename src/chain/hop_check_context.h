#pragma once
// What one CheckHop call knows while it runs; shared by its stages (hop_check.cpp) and the
// directive rules (hop_directives.cpp).
#include <string>

#include "chain/hop_check.h"

namespace zvl::hopcheck {

struct Context {
  Context(HopCheckRequest& q, HopCheckResult& s, HopLimitRecord& l, RemailerLookup& k)
      : req(q), res(s), limits(l), lookup(k) {}
  HopCheckRequest& req;
  HopCheckResult& res;
  HopLimitRecord& limits;
  RemailerLookup& lookup;

  std::string label;  // " [block, hop] "
  bool found = false;
  RemailerInfo r;  // the hop's remailer as the lookup left it
  bool warnings = false;
  std::string nextName, nextAddress, nextText;
  std::string finalDestination;
  int destinations = 0;
  bool forwardsDirectly = true;  // false after Rand-Hop or a Remix-To/Encrypt-To list
  std::string testLine;

  bool Has(const char* word) const { return r.caps.find(word) != std::string::npos; }
  // The capability questions of the directive lines and of posting run in silent checks and
  // in interactive ones when the user wants capability warnings.
  bool CapabilityChecks() const;
};

// The lookup kind of a chain type: Cypherpunk and Mixmaster search their own lists, a nym
// server any list.
int LookupKind(int chainType);

// The problem text of one directive line (empty when none), or lines of problems each ended
// by CR LF for the Remix-To and Encrypt-To lists.
std::string DirectiveProblem(const Context& c, const std::string& key, const std::string& value);

}  // namespace zvl::hopcheck
