#pragma once
// The text forms every chain editor and the chain engine share: the list line of one hop, the
// setting of one header line in a hop's directive text, the capability words in their fixed
// order and as a 13-letter code, and a latency "h:mm" read as hours. Pure text: no state, no
// settings, no messages.
#include <string>

namespace zvl {

// The padding marker of a hop directive text: the header part is everything before it, the
// padding amount everything after it.
inline constexpr char kGarbageMarker[] = "%%%%Garbage:";

// The list line of the hop named by the first word of `line`, summarising `directives`:
// the name padded to 12, a blank, then "   ;Latent-Time: ", "   ;Encrypt-Key: ",
// "   ;Rand-Hop: ", "   ;Inflate: " entries, the other directive lines, "   ;Garbage: ".
// With `nameOnly` the bare first word.
std::string FormatHopLine(const std::string& line, const std::string& directives, bool nameOnly);

// Sets the header line `line` ("Name: value") in a hop directive text: the first line of that
// name is replaced and later lines of it removed, or the line is appended. The padding part
// after the marker stays as it is, last. A line without ":" changes nothing.
void SetHeaderLine(std::string& headers, const std::string& line);

// The known capability words of `caps` in their fixed order, "?" dropped, unknown words last.
// Mode 0: one line separated by blanks; any other mode: eleven grouped lines, then the unknown
// words one a line.
std::string NormalizeCaps(const std::string& caps, int mode);

// The 13-letter code of the capability words (a blank where a capability is missing).
std::string CapabilityLetters(const std::string& caps);

// Hours of a latency text "h:mm" (each part read as a whole number, at most 99); `text` is
// trimmed in place. 0 for a text without a number.
float ParseLatency(std::string& text);
float ParseLatencyOf(std::string text);

}  // namespace zvl
