/*
 * Changes and searches the active text of a BookDocument and keeps the options stored with it. The
 * menu entry points take an item index and TextKeyCommand takes a letter; both end in the same
 * functions, so a change to one command shows in both. They share the document's selStart and
 * selLength, its BKData cells (cell 2 the wrap width, cell 4 the signature), and the clipboard,
 * settings and last file path held in St(). Partial edits go through ReplaceSelection, while code
 * that replaces the whole text resets the selection and sets dirty itself. A null host means there
 * is no window to take keys or beep.
 */
#include "bookwin/text_tools.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "bookwin/attachments.h"
#include "bookwin/book_window.h"
#include "bookwin/bookwin_state.h"
#include "bookwin/chain_editor.h"
#include "bookwin/header_fields.h"
#include "bookwin/reply_quote.h"
#include "core/cnf_cells.h"
#include "core/language.h"
#include "core/message_box.h"
#include "core/message_file.h"
#include "core/pdata_cells.h"
#include "core/prompts.h"
#include "core/state.h"
#include "core/text_wrap.h"
#include "core/util_file.h"
#include "core/util_text.h"
#include "pgp/key_choice.h"
#include "pgp/key_transfer.h"
#include "platform/files.h"
#include "platform/ui.h"

namespace zvl {

namespace {

constexpr char kAllFiles[] = "All Files (*.*)|*.*";
constexpr long kOpenFlags = 4100, kSaveFlags = 34820, kOverwritePrompt = 2;
constexpr int kMaxWrapWidth = 32000;
constexpr std::size_t kMaxSignature = 31000;

// A setting is on only when its value reads as exactly 1; another number counts as off.
bool Option(CnfBooks::Item item) { return SafeVal(St().Cnf[CnfSec::Books][item]) == 1; }

// The text as the clipboard and the widgets hold it: LF line ends.
std::string LfText(const std::string& text) { return ReplaceAll(text, "\r\n", "\n"); }

// True, after the message, when the plain box is in use and a text of `length` characters
// (PlainBoxLength) would not fit it.
bool TooLongForPlainBox(const BookDocument& doc, std::size_t length) {
  // The limit itself still fits, and the rich box is not limited here. Callers must ask before
  // they touch the text, so that a refusal leaves it as it was.
  if (!doc.plainActive || length <= kPlainBoxLimit) return false;
  MsgBox(Lang(LangId::TextWouldExceedPlainBox), mb::OKOnly | mb::Critical, Lang(LangId::Error));
  return true;
}

// Breaks long lines at the book's own width, or at 70 when cell 2 reads as 0. Without a selection
// the whole text is wrapped and the caret goes to the start, because the old offsets no longer fit
// the new text.
void HardWrap(BookDocument& doc) {
  int width = static_cast<int>(SafeVal(doc.BKData[2]));
  if (width == 0) width = 70;
  std::string& text = doc.ActiveText();
  if (doc.selLength == 0) {
    std::string wrapped = WrapTextLines(text, width, "");
    if (TooLongForPlainBox(doc, PlainBoxLength(wrapped))) return;
    text = std::move(wrapped);
    doc.selStart = doc.selLength = 0;
    doc.dirty = true;
    return;
  }
  const std::string selected = SelectedText(doc);
  const std::string wrapped = WrapTextLines(selected, width, "");
  // The length after the replacement is computed without making it: with 900 in the box, 200
  // selected and 210 after wrapping, 210 + 900 - 200 = 910 is tested.
  if (TooLongForPlainBox(doc,
                         PlainBoxLength(wrapped) + PlainBoxLength(text) - PlainBoxLength(selected)))
    return;
  doc.ReplaceSelection(wrapped, true);
}

// Plain joining works on the whole text when nothing is selected; reformatting insists on a
// selection and otherwise only shows a message.
void JoinLines(BookDocument& doc, bool reformat) {
  if (doc.selLength == 0) {
    if (reformat) {
      MsgBox(Lang(LangId::SelectQuotedTextToReformat), mb::OKOnly | mb::Information, "");
      return;
    }
    doc.ActiveText() = WrapText(doc.ActiveText(), false);
    doc.selStart = doc.selLength = 0;
    doc.dirty = true;
    return;
  }
  doc.ReplaceSelection(WrapText(SelectedText(doc), reformat), true);
  // HardWrap reads the selection afresh, so it wraps what ReplaceSelection left selected, or the
  // whole text if nothing is. It can still refuse for the plain box, and then the joined text
  // stays unwrapped.
  if (reformat) HardWrap(doc);
}

// Case-insensitive search of `what` in `text` from `from` on.
std::size_t FindNoCase(const std::string& text, const std::string& what, std::size_t from) {
  // An iterator past the end would be undefined, and MnuFindClick does pass size + 1 when the
  // caret stands at the end of the text.
  if (from > text.size()) return std::string::npos;
  // Compares byte by byte, so a match is as long in bytes as `what`; MnuFindClick relies on that
  // for the selection length.
  const auto it = std::search(
      text.begin() + static_cast<std::ptrdiff_t>(from), text.end(), what.begin(), what.end(),
      [](char a, char b) { return Lower(std::string(1, a)) == Lower(std::string(1, b)); });
  return it == text.end() ? std::string::npos : static_cast<std::size_t>(it - text.begin());
}

// Clear All Text (0) and the text part of Clear Book (1), after the question when the
// settings ask for it; false when it was cancelled.
bool ClearText(BookDocument& doc, int index) {
  // Without the setting no question is asked and the text is cleared at once.
  if (Option(CnfBooks::ConfirmClear) &&
      MsgBox(Lang(index == 1 ? LangId::AskClearMessageBook : LangId::AskClearMessageText),
             mb::OKCancel | mb::Question, Lang(LangId::Confirm)) == mb::Cancel)
    return false;
  doc.ActiveText().clear();
  doc.selStart = doc.selLength = 0;
  doc.dirty = true;
  return true;
}

// The remembered path changes only after a successful read, so a failed one leaves the next dialog
// starting where this one did.
void LoadClipboard(BookDocument& doc) {
  std::string& last = St().PData[PD::LastTextFile];
  const std::string chosen = ShowOpenDialog(SplitPath(last, 0), SplitPath(last, 1),
                                            Lang(LangId::OpenDocument), kOpenFlags, kAllFiles, 1);
  if (chosen.empty()) return;  // a cancelled load keeps what the user had copied
  std::string bytes;
  // Cleared first so that an old error is not reported for this read; if the read fails without
  // setting it, EIO supplies the text.
  errno = 0;
  if (!ReadFileBytes(chosen, bytes))
    return ErrorBox(chosen + ": " + std::strerror(errno ? errno : EIO));
  St().clipboard->SetText(bytes);
  last = chosen;
  doc.lblStat = Lang(LangId::ClipboardLoadedFrom) + " " + chosen;
}

// Saving replaces the file and asks before overwriting if the settings want it; appending never
// asks, as it keeps the old content.
void WriteClipboard(BookDocument& doc, bool append) {
  std::string& last = St().PData[PD::LastTextFile];
  const long flags =
      kSaveFlags + (!append && Option(CnfBooks::ConfirmTextOverwrite) ? kOverwritePrompt : 0);
  const std::string chosen = ShowSaveDialog(SplitPath(last, 0), SplitPath(last, 1),
                                            Lang(LangId::SaveText), flags, kAllFiles, 1);
  if (chosen.empty()) return;
  const std::string text = St().clipboard->Text();
  std::string error;
  // Mode 0600 lets only the file's owner read and write a newly saved text.
  const bool written =
      append ? AppendToFile(chosen, text, error) : WriteFileAtomic(chosen, text, &error, 0600);
  if (!written) return ErrorBox(error.empty() ? chosen : error);
  doc.lblStat = Lang(LangId::Saved) + " " + chosen;
  last = chosen;
}

}  // namespace

// Both values are clamped, so stale positions cannot throw: with 10 bytes of text, start 8 and
// length 5 give the last 2 bytes, and a start past the end gives an empty text.
std::string SelectedText(const BookDocument& doc) {
  const std::string& text = doc.ActiveText();
  const std::size_t start = std::min(doc.selStart, text.size());
  return text.substr(start, std::min(doc.selLength, text.size() - start));
}

void MnuEditArrayClick(BookDocument& doc, int index, TextEditHost* host) {
  // The slot of item 2 is a placeholder: Copy Append is handled before the table is read.
  static const char keys[] = {'z', 'c', 0, 'x', 'v'};
  if (index == 2) return CopyAppend(doc, host);
  if (index < 0 || index > 4 || !host) return;
  host->SendEditKey(keys[index]);
}

void CopyAppend(BookDocument& doc, TextEditHost* host) {
  Clipboard& clip = *St().clipboard;
  // Must be read before the copy, which overwrites the clipboard.
  const std::string old = clip.Text();
  if (host)
    host->SendEditKey('c');
  else if (doc.selLength > 0)
    clip.SetText(LfText(SelectedText(doc)));
  const std::string copied = clip.Text();
  clip.SetText(old + copied);
}

// The book's own signature wins; the global one is used only when cell 4 is empty. Line ends
// become CR LF because the document's positions count them that way.
void PasteSignature(BookDocument& doc) {
  const std::string& own = doc.BKData[4];
  doc.ReplaceSelection(
      WithCrLf(own.empty() ? St().Cnf[CnfSec::Books][CnfBooks::GlobalSignature] : own));
}

void SelectAllText(BookDocument& doc) {
  doc.selStart = 0;
  doc.selLength = doc.ActiveText().size();
}

void MnuWrapClick(BookDocument& doc, int index) {
  if (index == 0) return HardWrap(doc);
  if (index == 1 || index == 2) JoinLines(doc, index == 2);
}

void MnuFindClick(BookDocument& doc, TextToolState& state, int index, TextEditHost* host) {
  if (doc.extraTabInFront) return;
  // Find Again has nothing to repeat before a first search, so it asks for the text as Find does.
  if (index == 1 && state.FindText.empty()) index = 0;
  if (index == 0) {
    std::string answer = state.FindText;
    if (!UserUi().InputBox(Lang(LangId::TextToFind), Lang(LangId::Find), answer) || answer.empty())
      return;
    state.FindText = answer;
  }
  const std::string& text = doc.ActiveText();
  // Starting one byte past the selection's start makes a repeated search move on. In "abcabc" with
  // the first "abc" selected, the search from 1 finds 3; the next, from 4, finds nothing and the
  // line below starts over at 0.
  std::size_t at = FindNoCase(text, state.FindText, std::min(doc.selStart, text.size()) + 1);
  if (at == std::string::npos) at = FindNoCase(text, state.FindText, 0);
  if (at != std::string::npos) {
    doc.selStart = at;
    doc.selLength = state.FindText.size();
    return;
  }
  // Nothing found in the whole text: the caret stays and only the selection is dropped.
  doc.selLength = 0;
  if (host) host->Beep();
}

void MnuClearClick(BookWindowModel& m, int index) {
  BookDocument& d = *m.doc;
  // Done before the question, so it takes effect even when the user then cancels the clearing.
  if (d.fraRemEditVisible) CmdRemEditClick(m, 0);
  if (!ClearText(d, index)) return;
  if (index == 1) {
    CmdAttachClick(m, 3);
    CmdHeaderClearClick(m);
    CmdRemailerClick(m, 2);  // the whole chain, as everything else of the book
    d.cboEncrypt = {};
    d.BKData[0] = "1";
  }
  // Comes last so that it sees the emptied text and, for Clear Book, the reset attachments,
  // headers, chain and encryption choice.
  d.RefreshBookState();
}

void PasteKey(BookDocument& doc) {
  const std::string answer = ChooseKey(Lang(LangId::ChooseKeyPaste), doc.cboNym);
  if (answer.empty()) return;
  std::string error;
  // Only the part of the chosen line before the first three blanks in a row names the key: "abc
  // def" gives "abc". A line without such a gap is used whole.
  const std::string key = ExtractPublicKey(answer.substr(0, answer.find("   ")), error);
  if (key.empty()) {
    MsgBox(error, mb::OKOnly | mb::Critical, "");
    return;
  }
  doc.ReplaceSelection("\r\n" + WithCrLf(key) + "\r\n");
}

void MnuWriteClipClick(BookDocument& doc, int index) {
  if (index == 0) return LoadClipboard(doc);
  if (index == 1 || index == 2) WriteClipboard(doc, index == 2);
}

// Asks for the wrap width, offering 70 when none is stored. Cancel and an empty answer both store
// 0, which unticks the menu item; HardWrap then falls back to 70.
void MnuWrapOptClick(BookDocument& doc) {
  const double now = SafeVal(doc.BKData[2]);
  std::string answer = now == 0 ? "70" : Trim(doc.BKData[2]);
  if (!UserUi().InputBox(
          Lang(LangId::WrapWidthPrompt) + "\r\r" + Lang(LangId::WrapWidthStoredWithBook),
          Lang(LangId::AutoWrapLongLines), answer))
    answer.clear();
  // At most five characters count, the sign and fraction are dropped, and the result is capped:
  // "-72.9" gives 72, "123456" gives 12345 and "99999" gives 32000.
  const double width =
      std::min<double>(std::floor(std::fabs(SafeVal(answer.substr(0, 5)))), kMaxWrapWidth);
  doc.BKData[2] = SignPosition(answer.empty() ? 0 : width);
  doc.mnuWrapOpt = SafeVal(doc.BKData[2]) != 0;
  doc.dirty = true;
}

void MnuSetSigClick(BookDocument& doc) {
  std::string text = doc.BKData[4].substr(0, kMaxSignature);
  int asList = 0;
  long height = 0, width = 0;
  bool cancelled = false;
  std::string answer =
      AskInput(Lang(LangId::EnterBookSignature) + "\r\r" + Lang(LangId::SignatureStoredWithBook),
               Lang(LangId::BookSignature), text, asList, height, width, &cancelled);
  if (cancelled) return;  // Cancel keeps the signature the book has
  // A signature of blanks and line breaks only counts as none, so PasteSignature goes back to the
  // global one.
  if (answer.find_first_not_of(" \r\n") == std::string::npos) answer.clear();
  doc.BKData[4] = answer;
  doc.mnuSetSig = !answer.empty();
  doc.dirty = true;
}

void MnuFileOptClick(BookDocument& doc, int index) {
  // The fourth option does not follow the others: index 3 is kept in cell 18.
  static const int cells[] = {11, 12, 13, 18};
  if (index < 0 || index > 3) return;
  bool& mark = doc.mnuFileOpt[static_cast<std::size_t>(index)];
  mark = !mark;
  doc.BKData[static_cast<std::size_t>(cells[index])] = mark ? "True" : "False";
  doc.dirty = true;
}

// Letters are matched as capitals only, and others are ignored. Commands that need no window work
// with a null host.
void TextKeyCommand(BookDocument& doc, TextToolState& state, char letter, TextEditHost* host) {
  switch (letter) {
    case 'A': return SelectAllText(doc);
    case 'D': return CopyAppend(doc, host);
    case 'F': return MnuFindClick(doc, state, 0, host);
    case 'G': return MnuFindClick(doc, state, 1, host);
    case 'H': return PasteSignature(doc);
    case 'J': return MnuWrapClick(doc, 1);
    case 'Q': return PasteAsQuote(doc);
    case 'R':
      // As in MnuClearClick, this comes before the question; here it goes through the document,
      // since no window model is at hand.
      if (doc.fraRemEditVisible) doc.CmdRemEditClick(0);
      if (ClearText(doc, 0)) doc.RefreshBookState();
      return;
    case 'T': return MnuWrapClick(doc, 2);
    case 'U': return MnuReplyClick(doc, 1);
    case 'W': return MnuWrapClick(doc, 0);
    case 'Y': return MnuReplyClick(doc, 0);
    default: return;
  }
}

void PlainBookTextCommands::QuoteMessage(BookDocument& doc, const std::string& path, int mode) {
  // The qualifier is needed: inside the class the plain name finds this method, which would call
  // itself without end.
  zvl::QuoteMessage(doc, path, mode);
}

void PlainBookTextCommands::TextKey(BookDocument& doc, char letter) {
  // With no host, Copy Append takes the selection from the document and a failed search is silent.
  TextKeyCommand(doc, state_, letter, nullptr);
}

}  // namespace zvl
