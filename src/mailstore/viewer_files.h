#pragma once
// Small file helpers the viewer's decrypt and reply commands share.
#include <string>
#include <vector>

namespace zvl {

// Writes `data` into a new temporary file of the work folder (mode 0600) and returns its
// path. Throws std::system_error, with the system's text, when it cannot; no half-written
// file is left behind.
std::string WriteTempFile(const std::string& data);

// A stem of 8 random characters that no file in `folder` has ("stem.*" matches nothing).
std::string FreeStem(const std::string& folder);

// The lines of a text whose line ends may be CR LF, LF or a lone CR. A text without a line end
// is one line; the empty text is one empty line.
std::vector<std::string> TextLines(const std::string& text);

}  // namespace zvl
