#pragma once
#include <string>

namespace zvl::test {

// A stand-in for language text n ("T37"): a test puts it in St().LangText and then sees which
// text a message was built from.
inline std::string T(int n) { return "T" + std::to_string(n); }

}  // namespace zvl::test
