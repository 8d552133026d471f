#pragma once
// The book window's shape in twips for an inner size, its smallest size, and its keyboard
// table: which keys the window takes before the focused control and what they run.
#include <string>

namespace zvl {

class BookWindowModel;

inline constexpr long kBookMinWidth = 4956, kBookMinHeight = 5856;
inline constexpr long kBookDesignWidth = 9084, kBookDesignHeight = 7464;

struct TwipRect {
  long left = 0, top = 0, width = 0, height = 0;
  long Right() const { return left + width; }
  long Bottom() const { return top + height; }
};

// Where the controls go. Frame-relative places (inside a tab frame or the directive editor)
// are marked; the rest are relative to the window's inner area.
struct BookLayout {
  TwipRect tabBook;
  long tabWidth = 0;
  TwipRect fraBook;  // both tab frames
  TwipRect lblStat, chkQue[3];
  // Message tab (frame-relative)
  TwipRect cmdTo[3], cboTo[3], lblNC, cboNC, lblNym, cboNym, lblSubject, txtSubject;
  TwipRect txtHeaders0, cboHeaders0;
  TwipRect lblAddRemailer, lblChains, lblAttach, cboRemailer, cboLatent, cmdRemailer[3],
      lstRemailers;
  TwipRect message;  // rtbMessage and txtMessage
  long rtbRightMargin = 0;
  TwipRect lblEncrypt, cboEncrypt0, cmdStar0, lblSign, cboEncrypt1, cmdStar1;
  // Directive editor (its own frame, window-relative; the children frame-relative)
  TwipRect fraRemEdit, txtRemEdit, txtCaps, txtHeaders2, cboHeaders2, lblGarbage, cboGarbage,
      cmdRemEdit[3];
  // Extra tab (frame-relative)
  TwipRect lblArchive, cboArcType, cboArchive, cmdBrowse0;
  TwipRect lblWork, lblWorkFolder, txtWork, lblAttachments, txtAttach, cmdBrowse1, cboEncode,
      cmdAttach[4];
  TwipRect lstAttach, chkEncrypt[2], chkSplit, txtSplit, lblBytes;
  TwipRect lblHeaders, cmdHeaderClear, txtHeaders1, cboHeaders1;
};

// The size a window may have: at least the smallest size.
long ClampBookWidth(long width);
long ClampBookHeight(long height);

// The layout for inner width `w` and height `h` (already clamped).
BookLayout ComputeBookLayout(long w, long h);

// Modifier bits of a key: 1 Shift, 2 Ctrl, 4 Alt.
namespace keymod {
constexpr int Shift = 1, Ctrl = 2, Alt = 4;
}

// The window's own keys (after the common function keys): "Help" (F1), "BooksConfig" (F7),
// "Ctrl+<letter>" for the letters of the Ctrl table; empty for a key the focused control gets.
std::string BookKeyCommand(int qtKey, int modifiers);

// The help anchor of the selected tab (0 Message, 1 Extra, 2 Full Text).
std::string BookHelpAnchor(int tab);

// The key handling of the window: the common function keys first, then the window's table.
// True when the key was taken (the focused control must not see it).
bool BookKeyDown(BookWindowModel& m, int qtKey, int modifiers, int tab);

}  // namespace zvl
