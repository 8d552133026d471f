#pragma once
// The statistics stage of the hop check and the broken-chain pairs of the statistics pages.
#include <string>

#include "pgp/remailer_directory.h"

namespace zvl {

// Sections of the broken-chain text PData(42) that IsPairExcluded reads.
namespace pairs {
constexpr int Groups = 0, TypeI = 1, TypeII = 2, Whole = -1;
}

// Whether the remailer `first` may not hand a message to `second` in a chain of that kind:
// the section holds "(first second)", "(* second)" or "(first *)", letter case ignored.
// Kinds above 2 are never excluded; a negative kind searches the whole text.
bool IsPairExcluded(const std::string& first, const std::string& second, int kind);

// Whether a name list (Cnf 1,13 or 1,14: one name or address a line) names the remailer:
// a whole line equal to its name or address, letter case ignored. Only lines that end with
// CR LF count; an empty name or address names nothing.
bool ListNamesRemailer(const std::string& list, const std::string& name,
                       const std::string& address);

// The statistics stage of CheckHop for the found remailer `r` of a hop labelled `label`:
// latency, uptime and (when asked for) their histories against the limits of the chain type.
// Silent: any problem refuses. Otherwise the user is asked once per run and remailer;
// Cancel refuses. True accepts the hop.
bool CheckHopStatistics(const RemailerInfo& r, int chainType, bool silent,
                        const std::string& label);

}  // namespace zvl
