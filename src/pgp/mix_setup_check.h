#pragma once
// The Mixmaster set-up check of the settings check: the client program, its random seed file,
// the list and key ring files exist; every listed remailer has its key in the key ring
// (offering to fetch missing keys); remailers only the list knows get a capability line in
// RString; and, when the user wants it (Cnf(1,3) = 1), the client's configuration file
// "mixmaste.con" is brought in line with the Mixmaster settings.
#include <string>
#include <vector>

namespace zvl {

inline constexpr char kMixClientName[] = "mixmaste";
inline constexpr char kMixSeedName[] = "mixrand.bin";
inline constexpr char kMixConfigName[] = "mixmaste.con";

// Returns the problem lines (CR LF-ended; empty when nothing to report). The lines about
// missing keys are shown in their box only. `warned` becomes true when that box was closed
// with OK (the keys are still missing). A file that exists but cannot be read or written
// throws std::runtime_error; the settings check reports it.
std::string CheckMixmasterSetup(bool& warned);

// The capability line of a remailer only the Mixmaster list knows: "mix", then "post" for
// the flag N and "middle" for the flag M.
std::string MixCapabilityLine(const std::string& name, const std::string& address,
                              const std::string& flags);

// The eight lines the configuration file keeps, in their order, from the settings.
std::vector<std::string> MixConfigLines();

// Rewrites the configuration file's lines: each kept key's line replaces the first line of
// that key (the key is the first word, case ignored) and later ones become empty; the lines
// not met yet are appended in order; every other line stays as it is.
std::vector<std::string> RewriteMixConfig(const std::vector<std::string>& lines);

}  // namespace zvl
