#pragma once
// The viewer's commands that hand files to the background decryption pass (Decrypt Now, the
// Decrypt menu, Decrypt Selected) and start or stop the retrievals (the check-mail entries
// and the status labels). They only queue files and ask the scheduler: the pass itself runs
// later, as scheduler job 6.
#include <functional>
#include <string>
#include <vector>

namespace zvl {

class MailViewer;
class MessageDisplay;

// The Tools menu's retrieval entries: 0 "&Check Email", 1 "Get &News", 2 "Check Email And
// Ne&ws" (news for every enabled profile now, whatever its schedule), 3 "&Abort Connection".
void CheckMailEntry(int index);
// A click on the status label lblStat(index): 0 checks mail, 1 gets news, 2 does nothing.
void StatusLabelClick(int index);

// "Decrypt &Now": queues the shown message's file, or a copy of the free text in the pane.
// The button hides itself.
void DecryptNow(MailViewer& viewer, MessageDisplay& display);

// Moves one file to another path (the move commands' MoveMailFile); throws std::system_error
// and leaves the source in place when it cannot.
using MailFileMover = std::function<void(const std::string& source, const std::string& target)>;

// "&Decrypt" of the selected-messages menu: queues the received file of every selected
// message. A decrypted copy whose received file is still there goes into the trash first, so
// a decryption that fails this time loses nothing; one without its received file is skipped.
void DecryptSelected(MailViewer& viewer, const MailFileMover& move);

// "&Clipboard": the clipboard's text, each line trimmed, queued as a new temporary file.
void DecryptClipboard();
// "&File...": asks for a file and queues a normalised copy of it, split into one file per PGP
// block when it holds two or more. The chosen file is never changed. False when the dialog
// was cancelled.
bool DecryptChosenFile();
// "Ca&ncel": empties the queue and stops the running pass's current attempt. Returns the
// text for the status label lblStat(1).
std::string CancelDecryption();
// "&Diagnostic Mode": toggles the stored switch; returns the new check mark.
bool ToggleDiagnosticMode();

// The Decrypt menu (mnuDec): 0 clipboard, 1 file, 2 selected messages, 3 cancel, 4 diagnostic
// mode, each followed by the queue kick (not after a cancelled file dialog).
void DecryptMenu(int index, MailViewer& viewer, const MailFileMover& move);

// The PGP blocks of a text's lines: each part runs from a line that is exactly a message's or
// signed message's BEGIN line up to and including the next line that is exactly the message's
// END line, or to the last line. A BEGIN line inside a part belongs to that part.
std::vector<std::vector<std::string>> PgpMessageParts(const std::vector<std::string>& lines);

}  // namespace zvl
