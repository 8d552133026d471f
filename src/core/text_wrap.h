#pragma once
// Hard wrapping and joining of message text. A line is the text between two CR LF pairs; a
// lone CR or LF is an ordinary character. Quoted lines begin with a leader character
// (">", ",", ":", "|", "%", "&", "#"); their leader is the run of leader characters and blanks
// at their start, and a broken quoted line carries the same leader on every piece.
#include <string>

namespace zvl {

// True for the seven characters that open a quoted line.
bool IsLeaderChar(char c);
// True for the leader characters and the blank: what a leader run is made of.
bool IsLeaderRunChar(char c);

// Hard-wraps `text` to `width` columns (prefix included) and writes it to `path`, every line
// beginning with `prefix` and ending with CR LF; NUL and Ctrl-Z become blanks. Lines up to the
// tolerance width (80, or `width` when wider) are spared when quoted, when a prefix is given,
// or when they begin with "http://" or "ftp://". An empty `path` means a new temporary file in
// the work folder; its name is written back. Returns the path written, or the empty text with
// `errorText` set (the file is then removed). Wrapping always makes progress: a width that
// leaves no room after the prefix wraps one character at a time.
std::string WrapTextToFile(const std::string& text, int width, std::string& errorText,
                           const std::string& prefix, std::string& path);

// The wrapped lines themselves, as WrapTextToFile writes them.
std::string WrapTextLines(const std::string& text, int width, const std::string& prefix);

// Joins the lines of `text` back into paragraphs: "Join Lines" (`keepQuotes` false) keeps each
// quote level's leader once at the start of its paragraph; "Reformat Quote" (true) takes the
// first leader and begins every paragraph with it (one blank after it), for a hard wrap next.
std::string WrapText(const std::string& text, bool keepQuotes);

}  // namespace zvl
