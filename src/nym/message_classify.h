#pragma once
#include <string>

namespace zvl {

// Looks at the first 4096 characters of a freshly written message file: PGP material
// (a PGP message or signed message begins there), a match of one of the spam filters in
// Cnf(4,2) (one filter a line, blank lines skipped, matched without regard to case with
// the header-filter patterns of core/header_filter.h), and a line-starting
// "Content-Type: message/partial" header. All three flags are cleared first; a file
// that cannot be read leaves them clear. Reports nothing.
void ClassifyMessageFile(const std::string& path, bool& isPgp, bool& matchesFilter,
                         bool& isPartial);

}  // namespace zvl
