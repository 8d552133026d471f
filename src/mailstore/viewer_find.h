#pragma once
// Find, Find In Messages and Find Again of the viewer, case ignored.
#include <cstddef>
#include <string>

namespace zvl {

class MailViewer;
class MessageDisplay;

// The byte position of `what` in `text` at or after `from`, case ignored; with `wrap` the
// search starts again at the beginning. npos when it is not there.
std::size_t FindInPane(const std::string& text, const std::string& what, std::size_t from,
                       bool wrap);

// Find In Messages: first the rest of the pane's text after the selection that starts at
// `selStart`, then the files of the following rows (".ML0", ".ML1", ".TXT"), wrapping past the
// last row; a row whose file holds the text is shown, and ends the walk when its pane holds it
// too. True with `selStart` at the match in the pane; false when no row matched.
bool FindInMessages(MailViewer& viewer, MessageDisplay& display, const std::string& what,
                    std::size_t& selStart);

}  // namespace zvl
