#pragma once
// The viewer's file, clipboard and folder commands: save the shown message, save or append
// the selected messages to one file, Copy Message, load the clipboard from a file or write it
// to one, and make, rename and delete mail folders.
#include <string>

namespace zvl {

class MailViewer;
class MessageDisplay;

// The file the pane shows (folder + name): on the "Original" tab the ".ML0" of an ".ML1"
// entry. Empty unless a message is shown (a row shown, tab 1 or 2, the text page visible).
std::string ShownMessageFile(const MailViewer& viewer, const MessageDisplay& display);

// "&Save Message" (saveAs false; only with "Raw" checked) and "Save Message &As...".
void SaveShownMessage(MailViewer& viewer, MessageDisplay& display, bool saveAs);

// "&Save As..." (append false) and "&Append As..." of the selected messages.
void SaveSelectedMessages(MailViewer& viewer, bool append);

// "Cop&y Message": the pane's text with "Raw" checked, else the shown file's text.
void CopyShownMessage(MailViewer& viewer, MessageDisplay& display);

// "Load Clip&board..." (item 0), "Save Cl&ipboard As..." (1), "App&end Clipboard As..." (2).
void ClipboardFileCommand(int item);

// "&New Folder" (0), "&Rename Folder" (1), "&Delete Folder" (2).
void FolderCommand(MailViewer& viewer, int item);

}  // namespace zvl
