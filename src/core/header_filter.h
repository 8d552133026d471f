#pragma once
#include <string>
#include <string_view>

namespace zvl {

// The pattern language of the header filters (the spam filter and the POP3 filters):
// "*" any run of characters (also none), "?" any one character, "#" any one ASCII digit,
// "[[]" a literal "["; every other character, a lone "[" included, matches itself
// (case-sensitive). The whole text must match. Runs in time within text x pattern length,
// whatever the pattern: the text is outside input.
bool HeaderPatternMatch(std::string_view text, std::string_view pattern);

// The pattern a filter line stands for: "*" + the lower-cased line + "*", each "[" made
// literal ("[[]") and each "^" turned into CR LF, so a filter can span a line break.
std::string HeaderFilterPattern(std::string_view filterLine);

// Whether `lowerText` (already lower case) matches the filter line anywhere.
bool HeaderFilterMatches(std::string_view lowerText, std::string_view filterLine);

}  // namespace zvl
