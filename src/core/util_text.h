#pragma once
#include <string>
#include <vector>

namespace zvl {

// The text before the first `separator` (case-sensitive); the whole text when it does not
// occur; the empty text when `separator` is empty.
std::string LeftOf(const std::string& text, const std::string& separator);

// Every `find` replaced left to right; the search resumes after each inserted replacement,
// so a replacement holding `find` is not replaced again. Unchanged when `find` is empty or
// equal to `replacement`.
std::string ReplaceAll(const std::string& text, const std::string& find,
                       const std::string& replacement);

// Splits `text` at CR LF into `lines` from index 0, at most maxIndex + 1 lines; blank lines
// (blanks only) are skipped unless `keepBlank`. Trailing blanks are cut from `text` and a final
// CR LF is added to it (both written back). Returns the last index filled, or -1 (and leaves
// `lines` alone) when the text is empty after the cut. `lines` is grown to reach maxIndex; a
// skipped blank line may be left just after the last index filled.
long SplitLines(std::string& text, std::vector<std::string>& lines, long maxIndex, bool keepBlank);

// The pieces of `text` between separators, as std::getline gives them: a separator at the very
// end does not start another (empty) piece. No string stream: a stream builds the whole C++
// locale on first use, which the pgp program, started once per chain hop, would pay each time.
std::vector<std::string> SplitOn(const std::string& text, char separator);

// The words of `text` between blanks (spaces, tabs, line ends), as `>>` reads them.
std::vector<std::string> SplitWords(const std::string& text);

// The leading number of a text: blanks, tabs and line feeds anywhere are skipped; sign, digits,
// "." as the decimal point whatever the locale, optional exponent; "&H"/"&O" read hexadecimal /
// octal whole numbers. 0 when there is no leading number or on any error.
double SafeVal(const std::string& value);
double SafeVal(double value);

// The text in lower case (ASCII letters only; other bytes unchanged).
std::string Lower(std::string text);

// Leading and trailing blanks (spaces) removed.
std::string Trim(const std::string& text);
std::string TrimLeft(const std::string& text);
std::string TrimRight(const std::string& text);

// A number in sign-position form: a blank before a number that is not negative (" 1", "-3"),
// whole numbers without a decimal point, as stored settings hold them.
std::string SignPosition(double value);

}  // namespace zvl
