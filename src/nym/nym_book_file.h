#pragma once
// Moving a nym book between its window and its file: SaveNymBook and LoadNymBook. The window
// side (its controls, status line, pointer, the explorer lists) sits behind NymBookView, which
// the nym book window implements; the record itself is a NymBook the window owns.
#include <array>
#include <string>

#include "nym/nym_book.h"

namespace zvl {

// The account controls of the nym book window, as plain values.
struct NymBookControls {
  std::string cboNym, cboUserID, cboMaxDate, txtName, txtNymComm;
  std::array<int, 3> chkAccount{};  // Create New Account, Delete Account, Change Account Key
  int chkUpRB = 0;                  // Update Reply-Blocks
  int chkPreview = 0;               // chkQue(1)
  std::array<int, 7> chkNymComm{};  // Acksend .. Disable
  std::string lblEncryptKey;        // "Encrypt-Key:", "Encrypt-3DES:" or "Encrypt-CAST:"
};

// What the window shows after a book was read.
struct NymBookFill {
  NymBookControls controls;
  std::array<bool, 5> mnuOption{};                  // Options items 0 to 2 and 4 (3 is not a check)
  std::string lblLastDate;                          // empty when no Max-Date was sent yet
  std::array<std::string, kNymBlocks> tabCaptions;  // 1 to 30: "n", "n*" for an active block
  std::string caption;
  bool showNotesTab = false;  // a prepared book opens on its notes
};

class NymBookView {
 public:
  virtual ~NymBookView() = default;
  virtual void SetBusy(bool busy) = 0;                  // the hourglass pointer
  virtual void SetStatus(const std::string& text) = 0;  // lblStat
  virtual NymBookControls ReadControls() = 0;
  // The notes and log boxes take these texts (after NUL and Ctrl-Z became blanks).
  virtual void ShowTexts(const std::string& notes, const std::string& log) = 0;
  // Empties the window's account controls, notes and log and shows block 1, then fills the
  // window from the book: the controls (with FillingControls set around the nym commands),
  // the menu checks with the Show Advanced handling, the labels, the tab captions, tab 1
  // with its block, the caption and, when asked, the Notes tab.
  virtual void ShowBook(const NymBook& book, const NymBookFill& fill) = 0;
  // The main window's explorer file lists (the second one while it is visible).
  virtual void RefreshExplorer() = 0;
};

// Writes the book to `path` through a complete new copy with mode 0600, so a failed save leaves
// the old file byte for byte and BookChanged set. The controls go into NKData first and every
// chain is cut at its end. Failures are shown; true when the book was written.
bool SaveNymBook(NymBook& book, NymBookView& view, const std::string& path);

// Reads the book at `path` and fills the window from it; true when it was read. The file is
// read into a fresh record the window takes only on success: on failure the error is shown and
// the window keeps its book. The tags and chains of the last configuration message go with the
// old book. The caption is the file name without its extension.
bool LoadNymBook(NymBook& book, NymBookView& view, const std::string& path);

// The fill of the window from a book just read: NKData cells 0, 15 and 27 are settled on the
// way (Show Advanced "True"/"False", a Max-Date distance of 0 becomes 28, an empty encrypt-key
// caption takes the one `shown` has).
NymBookFill NymBookFillFor(NymBook& book, const NymBookControls& shown, const std::string& path);

}  // namespace zvl
