#pragma once
#include <string>

namespace zvl {

// One value made safe to paste into a command line that /bin/sh reads: the value comes back
// as one word whatever it holds (blanks, quotes, ";", "$(...)", back quotes, line breaks), so
// a user id from a downloaded key, an address or a file name can never run a command.
// Values made only of characters the shell takes literally (letters, digits and
// "@%+=:,./_-") stay as they are, so ordinary command lines stay readable; every other value
// is put in single quotes, with each single quote inside written as '\''. The empty value
// becomes ''.
std::string ShellQuote(const std::string& value);

}  // namespace zvl
