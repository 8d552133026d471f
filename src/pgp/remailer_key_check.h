#pragma once
// The remailer key check of the settings check: every Cypherpunk remailer that takes
// PGP-encrypted mail, and every nym server, needs its key on the user's key ring before a
// chain can be built. The check reports unusable and repeated entries of the remailer list
// (RString) and asks the user about each missing key, offering to fetch the keys at once.
#include <string>

namespace zvl {

// Goes through RString (from index 0 to the first empty element, at most 300). Returns the
// problem lines followed by the key report (CR LF-ended lines; empty when nothing to report).
// `warned` becomes true when a box about a missing key was closed without its "do not warn
// again" box ticked. `keyCheck` turns the lookup's report of remailers that several keys
// answer to on also with the PGP library (with the command-line program it is always on).
// Get Keys runs the Cypherpunk key update and starts the whole check again.
std::string CheckRemailerKeys(bool& warned, bool keyCheck);

// Whether the Get Keys button may be offered: dialling when needed is on (PData 54) or a
// connection exists, and no key update runs.
bool CanOfferGetKeys();

}  // namespace zvl
