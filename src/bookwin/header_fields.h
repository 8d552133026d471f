#pragma once
// The addressing and header fields of the message book window: the header pickers that write
// "Name: value" lines into the header boxes (live recasing, routing of address items), the
// header boxes' mouse handling, the page switch of the tab strip, Header Clear, the address
// book search of the To, CC and Bcc buttons and the key boxes with their "*" buttons. Every
// caret position here is a byte offset into the book's CR LF text (text_positions.h converts).
#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace zvl {

class BookWindowModel;

// Caret and selection length of one text box.
struct TextCaret {
  std::size_t start = 0, length = 0;
};

// The caret and selection a text box had at a mouse press. A double click that moves to
// another page arms it; the next mouse release puts it into the box then under the mouse.
struct HeldSelection {
  TextCaret saved;
  bool restore = false;
  void Press(const TextCaret& caret) { saved = caret; }
  void Arm() { restore = true; }
  // At a mouse release: true, with `out` the selection to put back, once after Arm.
  bool Release(TextCaret& out) {
    if (!restore) return false;
    restore = false;
    out = saved;
    return true;
  }
};

// The window's run-time state of the fields, held by the BookWindowModel.
struct BookFieldsState {
  // Pages of the tab strip: 0 Message, 1 Extra, 2 Full Text.
  int page = 0;
  // The three header pickers (cboHeaders): their transient text and the caret in it.
  std::array<std::string, 3> picker;
  std::array<TextCaret, 3> pickerCaret;
  // The caret the last operation gave each header box (0, 1 and the directive box 2).
  std::array<TextCaret, 3> boxCaret;
  // The control the window is to focus after an operation: a header box 0..2, or -1 none.
  int focusBox = -1;
  // The header box selection remembered at a mouse press, for the other header box.
  HeldSelection held;
  // Address-book search of cmdTo: the entry last shown, its box, the search text, the next index.
  std::string searchShown, searchText;
  int searchBox = -1, searchNext = 0;
  // The selected line of the attachment list, -1 for none.
  int lstAttachIndex = -1;
};

// A header name as the pickers write it: first character and every one after "-" upper case,
// the rest lower case ("anon-TO:" -> "Anon-To:").
std::string RecaseHeaderName(const std::string& name);

// Writes `line`, a header line of the name `name` (with its colon), into the header text `box`:
// over the first line of that name (found without regard to case), removing later ones, else
// at the end; every line ends with CR LF. Returns the caret after the written line.
std::size_t WriteHeaderLine(std::string& box, const std::string& name, const std::string& line);

// The text of header box i (0, 1, or 2 the directive box of the chain editor).
std::string& HeaderBox(BookWindowModel& m, int i);

// --- header pickers, i = 0, 1, 2 ---
// The picker's text changed (m.fields.picker[i] holds it): writes or rewrites its line.
void HeaderPickerChange(BookWindowModel& m, int i);
// An item of the picker's list was chosen.
void HeaderPickerChoose(BookWindowModel& m, int i, const std::string& item);
// Enter in the picker. True when the key is taken (the picker was emptied).
bool HeaderPickerEnter(BookWindowModel& m, int i);
// ":" typed in the picker. True when the ":" is swallowed: the picker then shows the box's
// existing line with its value selected.
bool HeaderPickerColon(BookWindowModel& m, int i);
// The picker lost the focus.
void HeaderPickerFocusOut(BookWindowModel& m, int i);

// --- header boxes ---
void HeaderBoxMouseDown(BookWindowModel& m, const TextCaret& caret);
// A double click in header box i at caret `at`. True when the page was switched: the window
// shows m.fields.page and focuses header box m.fields.focusBox at its boxCaret.
bool HeaderBoxDoubleClick(BookWindowModel& m, int i, std::size_t at);
// A mouse release in header box i. True when the other header box (1 - i) gets the saved
// caret (in m.fields.boxCaret).
bool HeaderBoxMouseUp(BookWindowModel& m, int i);

// --- page switch ---
// Before the page changes from m.fields.page: closes the directive editor, brings the header
// boxes alike.
void TabBeforeClick(BookWindowModel& m);
// The page `page` (0..2) is now shown.
void TabClick(BookWindowModel& m, int page);
// The attachment label: the before-click handling, then the Extra page.
void LblAttachClick(BookWindowModel& m);

// cmdHeaderClear, and the Message menu's Clear Headers.
void CmdHeaderClearClick(BookWindowModel& m);

// The To, CC, Bcc buttons (i = 0..2): opens the address book editor or steps through the
// entries that hold the box's text.
void CmdToClick(BookWindowModel& m, int i);

// --- key boxes (cboEncrypt 0 Encrypt, 1 Sign) ---
enum class KeyBoxKey { Pass, Swallow, Empty };
// What a key does in a key box: Up and Down are swallowed; with the PGP library back end a
// typed character is swallowed and Backspace empties the box.
KeyBoxKey KeyBoxKeyPress(int qtKey, bool printable);
// A change or choice in key box i (its text already in the document).
void KeyBoxChange(BookWindowModel& m, int i);
// The entry of `list` the "*" button picks without the key chooser: the first one that holds
// the recipient's address (Encrypt) or the nym (Sign), unless the box shows it already. Empty
// when the key chooser must open; `preset` then receives its search text.
std::string StarCandidate(BookWindowModel& m, int i, const std::vector<std::string>& list,
                          std::string& preset);
// cmdStar(i): the candidate, else the key chooser. A cancelled chooser leaves the box alone.
void CmdStarClick(BookWindowModel& m, int i, const std::vector<std::string>& list);

}  // namespace zvl
