#pragma once
// The editing commands on the message text of a book window (the box in use, rich or plain):
// the Edit menu, Paste PGP Key, the clipboard files, the wrap, signature and file options, and
// the Ctrl keys that run them. Positions are those of the book's CR LF text (text_positions.h
// converts at the widget's edge).
#include <string>

#include "book/book_document.h"
#include "bookwin/book_text_commands.h"

namespace zvl {

class BookWindowModel;

// What only the window can do for the text commands.
class TextEditHost {
 public:
  virtual ~TextEditHost() = default;
  // Sends Ctrl + `key` ('z', 'c', 'x' or 'v') to the control that has the focus and returns
  // once it has been handled.
  virtual void SendEditKey(char key) = 0;
  virtual void Beep() = 0;
};

// The per-window values of the text commands.
struct TextToolState {
  std::string FindText;
};

// Edit menu items 0-4: Undo, Copy, Copy Append, Cut, Paste.
void MnuEditArrayClick(BookDocument& doc, int index, TextEditHost* host);
// Copy Append: the clipboard's old text followed by the newly copied text.
void CopyAppend(BookDocument& doc, TextEditHost* host);
void PasteSignature(BookDocument& doc);
void SelectAllText(BookDocument& doc);
// mnuWrap: 0 Hard Wrap, 1 Join Lines, 2 Reformat Quote.
void MnuWrapClick(BookDocument& doc, int index);
// mnuFind: 0 Find, 1 Find Again.
void MnuFindClick(BookDocument& doc, TextToolState& state, int index, TextEditHost* host);
// mnuClear: 0 Clear All Text, 1 Clear Book.
void MnuClearClick(BookWindowModel& m, int index);
void PasteKey(BookDocument& doc);
// mnuWriteClip: 0 Load Clipboard, 1 Save Clipboard As, 2 Append Clipboard As.
void MnuWriteClipClick(BookDocument& doc, int index);
void MnuWrapOptClick(BookDocument& doc);
void MnuSetSigClick(BookDocument& doc);
// mnuFileOpt 0-3: Auto-Save Book On Queue, Save Replay, Auto-Name On Load, Close Window On Queue.
void MnuFileOptClick(BookDocument& doc, int index);

// The Ctrl key commands (A, D, F, G, H, J, Q, R, T, U, W, Y) of one window.
void TextKeyCommand(BookDocument& doc, TextToolState& state, char letter, TextEditHost* host);

// The text in `text` between stored positions: the selection of the active box.
std::string SelectedText(const BookDocument& doc);

// The text commands without a window: no edit keys, no beep, one search text for every book.
class PlainBookTextCommands final : public BookTextCommands {
 public:
  void QuoteMessage(BookDocument& doc, const std::string& path, int mode) override;
  void TextKey(BookDocument& doc, char letter) override;

 private:
  TextToolState state_;
};

}  // namespace zvl
