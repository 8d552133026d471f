#pragma once
// The viewer's commands that lead to a message book: Reply Via (answer the shown message
// through a reply template book in a message book window) and Open Book (the book archived
// beside a sent message's copy).
#include <string>

namespace zvl {

class MailViewer;
class MessageDisplay;

// The Reply Via box: `text` is what it holds when clicked (or when Enter was pressed in it,
// `typed` true: a name without extension then gets ".TBK"). Hands the template and the
// message to the book window of the lowest open slot (a new window in slot 0 when none is
// open) with the reply command "LY". True when the box's text is to be emptied.
bool ReplyVia(MailViewer& viewer, MessageDisplay& display, const std::string& text, bool typed);

// "Open &Book": opens the ".BK" beside the shown message's file, or tells that it is missing
// and disables the button.
void OpenMessageBook(MailViewer& viewer, MessageDisplay& display);

}  // namespace zvl
