/*
 * Turns the window's inner size into control rectangles, and key presses into commands.
 * ComputeBookLayout derives the frame width f, the frame height g and the editor height e, then
 * passes them to one helper per area, each filling its own fields of the BookLayout. Fixed offsets
 * place the upper rows, and boxes that stretch take what the fixed controls leave over. On the
 * keyboard side, BookKeyCommand only names the command for a key and BookKeyDown runs it.
 */
#include "bookwin/book_layout.h"

#include <algorithm>
#include <cstring>

#include "book/book_commands.h"
#include "bookwin/book_window.h"
#include "bookwin/chain_editor.h"
#include "core/state.h"
#include "core/window_menus.h"

namespace zvl {

namespace {

constexpr long kRow = 312;       // height of a box row
constexpr long kLabelLeft = 60;  // labels and buttons at the left edge of a tab frame
constexpr long kBoxLeft = 900;   // boxes after them
constexpr long kRowTop[3] = {60, 420, 780};
constexpr long kHeadersTop = 1140, kHeadersHeight = 600;
// The rows stack without overlap: the labels end at 2370 where the picker row starts, and the list
// ends at 3630, 60 above the message. Moving one means moving those below.
constexpr long kChainLabelTop = 2130, kChainRowTop = 2370, kChainListTop = 2730,
               kChainListHeight = 900;
constexpr long kMessageTop = 3690;
constexpr long kEditorTop = 3960;

// The Ctrl letters the window takes.
constexpr char kCtrlLetters[] = "ADFGHJMNOPQRSTUWY";

TwipRect R(long left, long top, long width, long height) {
  return TwipRect{left, top, width, height};
}

void HeaderRows(BookLayout& l, long f) {
  // The NC box comes first because the To box is measured from it. For f = 8952 it is 2050 wide
  // and starts at 6902, its label starts at 6542, and To gets 6902 - 408 - 900 = 5594, which ends
  // 48 before the label.
  const long nc = std::clamp(static_cast<long>(0.229 * static_cast<double>(f)), 1092L, 2052L);
  l.cboNC = R(f - nc, kRowTop[0], nc, kRow);
  l.lblNC = R(l.cboNC.left - 360, kRowTop[0] + 60, 360, 252);
  l.cmdTo[0] = R(kLabelLeft, kRowTop[0], 660, kRow);
  l.cboTo[0] = R(kBoxLeft, kRowTop[0], std::max(0L, l.cboNC.left - 408 - kBoxLeft), kRow);
  const long cc = static_cast<long>(0.43 * static_cast<double>(f));
  for (int i = 1; i < 3; ++i) {
    l.cboTo[i] = R(f - cc, kRowTop[i], cc, kRow);
    l.cmdTo[i] = R(l.cboTo[i].left - 540, kRowTop[i], 480, kRow);
  }
  const long nym = std::max(0L, l.cboTo[1].left - 588 - kBoxLeft);
  l.lblNym = R(kLabelLeft, kRowTop[1] + 60, 830, 252);
  l.cboNym = R(kBoxLeft, kRowTop[1], nym, kRow);
  l.lblSubject = R(kLabelLeft, kRowTop[2] + 60, 830, 252);
  l.txtSubject = R(kBoxLeft, kRowTop[2], nym, kRow);
}

void ChainArea(BookLayout& l, long f) {
  l.txtHeaders0 = R(0, kHeadersTop, f, kHeadersHeight);
  l.cboHeaders0 = R(0, kHeadersTop + kHeadersHeight, f - 230, kRow);
  // Wide enough for "Add Mixmaster Remailer:".
  l.lblAddRemailer = R(kLabelLeft, kChainLabelTop, 2700, 240);
  l.lblChains = R(2820, kChainLabelTop, 1000, 240);
  l.lblAttach = R(3900, kChainLabelTop, 1900, 240);
  // The latent box and the buttons hang from the right edge: the box ends at f - 2892, 60 before
  // the first button, and the last button ends at f. The remailer picker takes the rest.
  l.cboLatent = R(f - 3972, kChainRowTop, 1080, kRow);
  l.cboRemailer = R(0, kChainRowTop, std::max(0L, l.cboLatent.left - 48), kRow);
  const long buttons[3] = {f - 2832, f - 1872, f - 912};
  for (int i = 0; i < 3; ++i) l.cmdRemailer[i] = R(buttons[i], kChainRowTop, 912, kRow);
  l.lstRemailers = R(0, kChainListTop, f, kChainListHeight);
}

void KeyRow(BookLayout& l, long f, long g) {
  // The row hangs from the frame's bottom. The Sign box must be placed before its label, cmdStar0
  // and the Encrypt box, which are all measured from it.
  const long sign = static_cast<long>(0.398 * static_cast<double>(f));
  l.cmdStar1 = R(f - 312, g - 312, 312, kRow);
  l.cboEncrypt1 = R(f - 300 - sign, g - 312, sign, kRow);
  l.lblSign = R(l.cboEncrypt1.left - 480, g - 252, 480, 252);  // room for the colon
  l.cmdStar0 = R(l.cboEncrypt1.left - 840, g - 312, 312, kRow);
  l.lblEncrypt = R(kLabelLeft, g - 252, 840, 252);
  l.cboEncrypt0 = R(kBoxLeft, g - 312, std::max(0L, l.cboEncrypt1.left - 828 - kBoxLeft), kRow);
  // The message fills what is left, ending 60 above the key row: g = 6732 gives 6732 - 372 - 3690
  // = 2670. The smallest window height still gives 1062.
  l.message = R(0, kMessageTop, f, std::max(300L, g - 372 - kMessageTop));
  l.rtbRightMargin = f - 400;
}

void Editor(BookLayout& l, long f, long e) {
  l.fraRemEdit = R(60, kEditorTop, f, e);
  l.txtRemEdit = R(60, 240, f - 108, kRow);
  l.txtCaps = R(60, 600, 2400, std::max(0L, e - 660));
  const long headersLeft = l.txtCaps.Right() + 60;
  const long headersRight = f - 1512 - 108;
  l.txtHeaders2 =
      R(headersLeft, 600, std::max(0L, headersRight - headersLeft), std::max(0L, e - 660 - 360));
  l.cboHeaders2 = R(headersLeft, e - 352, std::max(0L, l.txtHeaders2.width - 240), kRow);
  const long tops[3] = {e - 1272, e - 852, e - 432};
  for (int i = 0; i < 3; ++i) l.cmdRemEdit[i] = R(f - 1512, tops[i], 1452, 372);
  l.lblGarbage = R(f - 1392, 600, 1000, 240);
  l.cboGarbage = R(f - 1392, 840, 1000, kRow);
}

void ExtraTab(BookLayout& l, long f, long g) {
  l.lblArchive = R(kLabelLeft, 60, 1500, 240);
  l.cboArcType = R(kLabelLeft, 300, 3600, kRow);
  l.cboArchive = R(kLabelLeft, 660, 4200, kRow);
  l.cmdBrowse0 = R(4320, 660, 780, kRow);
  // The work column follows the right edge but stays at least 96 to the right of the Browse
  // button, which ends at 5100.
  const long work = std::max(f - 3042, 5196L);
  l.lblWork = R(work, 60, 2400, 240);
  l.lblWorkFolder = R(work, 300, 2400, 240);
  l.txtWork = R(work - 6, 540, 1200, kRow);
  l.lblAttachments = R(kLabelLeft, 1080, 1500, 240);
  l.txtAttach = R(kLabelLeft, 1320, 3600, kRow);
  l.cmdBrowse1 = R(3720, 1320, 312, kRow);
  l.cboEncode = R(4080, 1320, 1500, kRow);
  for (int i = 0; i < 4; ++i) l.cmdAttach[i] = R(kLabelLeft + i * 900, 1680, 840, kRow);
  l.chkEncrypt[0] = R(3720, 1680, 1900, kRow);
  l.chkEncrypt[1] = R(5700, 1680, 1900, kRow);
  l.lstAttach = R(kLabelLeft, 2040, f - 120, 780);
  l.chkSplit = R(kLabelLeft, 2880, 2800, kRow);
  l.txtSplit = R(2900, 2880, 1100, kRow);
  l.lblBytes = R(4060, 2940, 600, 240);
  l.lblHeaders = R(kLabelLeft, 3240, 1000, 240);
  l.cmdHeaderClear = R(1100, 3240, 780, kRow);
  // The header box fills the page down to its picker, which stays inside the frame.
  l.txtHeaders1 = R(kLabelLeft, 3600, f - 120, std::max(300L, g - 3600 - kRow - 120));
  l.cboHeaders1 = R(kLabelLeft, l.txtHeaders1.Bottom() + 30, std::max(0L, f - 347), kRow);
}

}  // namespace

long ClampBookWidth(long width) { return std::max(width, kBookMinWidth); }
long ClampBookHeight(long height) { return std::max(height, kBookMinHeight); }

BookLayout ComputeBookLayout(long w, long h) {
  BookLayout l;
  // The frame starts at 360 and is h - 732 high, so it ends at h - 372 together with tabBook and
  // leaves the strip below for the status line and chkQue. A 9084 by 7464 window gives f = 8952, g
  // = 6732 and e = 3072.
  const long f = w - 132, g = h - 732, e = g - 3660;
  l.tabBook = R(0, 0, w - 12, h - 372);
  l.tabWidth = (w - 12) / 3 - 24;
  l.fraBook = R(60, 360, f, g);
  l.lblStat = R(60, h - 324, w - 3972, 288);
  const long buttons[3] = {w - 3864, w - 2604, w - 1344};
  for (int i = 0; i < 3; ++i) l.chkQue[i] = R(buttons[i], h - 324, 1200, 300);
  HeaderRows(l, f);
  ChainArea(l, f);
  KeyRow(l, f, g);
  Editor(l, f, e);
  ExtraTab(l, f, g);
  return l;
}

std::string BookKeyCommand(int qtKey, int modifiers) {
  constexpr int kQtF1 = 0x01000030, kQtF7 = kQtF1 + 6;
  if (modifiers == 0) {
    if (qtKey == kQtF1) return "Help";
    if (qtKey == kQtF7) return "BooksConfig";
    return "";
  }
  // Only Ctrl alone counts, so Ctrl+Shift+S stays with the focused control. The range test also
  // keeps 0 away from strchr, which would match the table's terminator.
  if (modifiers != keymod::Ctrl || qtKey < 'A' || qtKey > 'Z') return "";
  if (!std::strchr(kCtrlLetters, qtKey)) return "";
  return std::string("Ctrl+") + static_cast<char>(qtKey);
}

std::string BookHelpAnchor(int tab) {
  static const char* const anchors[] = {"#Book", "#BookExtra", "#BookFullText"};
  return anchors[tab >= 0 && tab < 3 ? tab : 0];
}

bool BookKeyDown(BookWindowModel& m, int qtKey, int modifiers, int tab) {
  if (HandleWindowFunctionKey(qtKey, modifiers)) return true;
  const std::string command = BookKeyCommand(qtKey, modifiers);
  if (command.empty()) return false;
  if (command == "Help") {
    ShowHelp(0, BookHelpAnchor(tab), "");
  } else if (command == "BooksConfig") {
    ShowConfigDialog(2, 0);
  } else if (m.doc) {
    const char letter = command.back();
    switch (letter) {
      case 'M': MnuRTypeClick(m); break;
      case 'N': MnuDiskClick(*m.doc, disk::InsertText); break;
      case 'O': MnuDiskClick(*m.doc, disk::LoadText); break;
      case 'P': MnuDiskClick(*m.doc, disk::PrintText); break;
      case 'S': MnuDiskClick(*m.doc, disk::Save); break;
      default: St().bookwin.textCommands->TextKey(*m.doc, letter); break;
    }
  }
  // A key of the table is taken even without a document, so the focused control does not get it
  // either.
  return true;
}

}  // namespace zvl
