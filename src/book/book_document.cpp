/*
 * Keeps the model of one book window in step: its handlers turn a changed option, archive type or
 * chain type into the cell texts and control states that follow from it. The handlers expect the
 * control's new value to be stored already, except MnuOptionClick, which flips the flag itself.
 * The message text sits in one of two boxes chosen by plainActive, with selection offsets in
 * bytes, while the plain box's limit is counted in characters by PlainBoxLength and PlainBoxCut.
 */
#include "book/book_document.h"

#include <algorithm>

#include "core/language.h"
#include "core/message_box.h"
#include "core/state.h"
#include "core/util_file.h"
#include "core/util_text.h"
#include "platform/ui.h"

namespace zvl {

namespace {

const char* Flag(bool on) { return on ? "True" : "False"; }

// In UTF-8 the bytes after a character's first have the form 10xxxxxx. Passing over them counts
// characters, so a two-byte letter counts once.
bool ContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

std::size_t PlainBoxLength(const std::string& text) {
  std::size_t n = 0;
  for (char c : text) n += ContinuationByte(c) ? 0 : 1;
  return n;
}

std::string PlainBoxCut(const std::string& text, std::size_t limit) {
  std::size_t chars = 0, end = 0;
  for (; end < text.size(); ++end) {
    if (ContinuationByte(text[end])) continue;
    // The loop stops only on the first byte of a character, so the cut cannot split a UTF-8
    // sequence.
    if (chars == limit) break;
    ++chars;
  }
  if (end == text.size()) return text;
  // With limit 3, "ab\r\ncd" stops at the LF; stepping back drops the CR too and leaves "ab".
  if (end > 0 && text[end - 1] == '\r' && text[end] == '\n') --end;  // nor a CR LF
  return text.substr(0, end);
}

BookDocument::BookDocument() = default;

std::string BookDocument::Path() const {
  return slot >= 0 && slot < 10 ? St().BookPaths[static_cast<std::size_t>(slot)] : std::string();
}

void BookDocument::ReplaceSelection(const std::string& text, bool select) {
  std::string& box = ActiveText();
  // Offsets past the end of the box are pulled back, since substr and replace throw on a start
  // beyond the text.
  const std::size_t start = std::min(selStart, box.size());
  const std::size_t selected = std::min(selLength, box.size() - start);
  std::string put = text;
  // The characters that stay outside the selection; what they leave of the limit is the room for
  // the new text.
  const std::size_t kept = PlainBoxLength(box) - PlainBoxLength(box.substr(start, selected));
  if (plainActive && PlainBoxLength(put) + kept > kPlainBoxLimit) {
    MsgBox(Lang(LangId::AlternateTextCut), mb::OKOnly | mb::Exclamation, Lang(LangId::TextTooLong));
    // With 31030 characters kept, 5 of the new text go in. The test for a full box comes first
    // because the unsigned subtraction would wrap around.
    put = kept >= kPlainBoxLimit ? std::string() : PlainBoxCut(put, kPlainBoxLimit - kept);
  }
  box.replace(start, selected, put);
  selStart = select ? start : start + put.size();
  selLength = select ? put.size() : 0;
  dirty = true;
}

void BookDocument::RefreshBookState() {
  // While the Extra tab is in front its copy holds the latest edits, so it replaces the Message
  // tab's before anything reads index 0.
  if (extraTabInFront) txtHeaders[0] = txtHeaders[1];
  caption = SplitPath(Path(), 2) + " - " + Lang(LangId::MessageBook);
  int attachments = AttachmentCount();
  lblAttach = attachments > 0 ? Lang(LangId::Attachments) + ":" + SignPosition(attachments) : "";
  lblAttachItalic = attachments > 0 && chkEncrypt[0] == 1 && !cboEncrypt[0].empty();
  double chains = SafeVal(BKData[0]);
  // The chain count must be 1 to 5, and it is 1 whenever advanced options are off: "7" becomes
  // "1", as does the "0" that MnuOptionClick stores.
  if (chains < 1 || chains > 5 || BKData[5] != "True") BKData[0] = "1";
  chains = SafeVal(BKData[0]);
  lblChains = "Chains:" + SignPosition(chains);
  lblChainsBold = chains > 1;
}

void BookDocument::RefreshBookLists(const std::string& section) {
  // The picker is filled before the listener is told, as the listener's contract promises.
  if (section.empty() || section == "Remailers") cboRemailer = FillRemailerCombo(chainType);
  if (listener) listener->RefreshBookLists(section);
}

void BookDocument::MnuOptionClick(int index) {
  if (index < 0 || index > 1) return;
  // The flag is inverted here, so a caller that wants a given state must first set the opposite
  // one.
  bool on = !mnuOption[static_cast<std::size_t>(index)];
  mnuOption[static_cast<std::size_t>(index)] = on;
  BKData[static_cast<std::size_t>(5 + index)] = Flag(on);
  dirty = true;
  if (index == 0) {
    if (!on) {
      // An open hop editor is committed before its controls lose their meaning, so its edits reach
      // the hop.
      CmdRemEditClick(0);
      lblChainsVisible = false;
      BKData[0] = "0";
      cboNC.clear();
    } else {
      lblChainsVisible = chainType == 1;
    }
    cboLatentVisible = chainType == 0 || on;
    cboNCVisible = on;
    return;
  }
  if (on) {
    int answer =
        MsgBox(Lang(LangId::AlternateTextBoxLimit) + "\r\r" + Lang(LangId::TextBeyondLimitCutOff),
               mb::OKCancel | mb::Question, Lang(LangId::AlternateTextBox));
    if (answer == mb::Cancel) {
      // The flag and cell were switched above, so Cancel puts both back; the text has not moved
      // yet.
      mnuOption[1] = false;
      BKData[6] = "False";
      return;
    }
    // The text moves rather than being copied: the box left behind is emptied, and what exceeds
    // the limit is lost, as the question warned.
    txtMessage = PlainBoxCut(rtbMessage);
    rtbMessage.clear();
    plainActive = true;
  } else {
    rtbMessage = txtMessage;
    txtMessage.clear();
    plainActive = false;
  }
  // The old offsets belonged to the other box, whose text may have been longer.
  selStart = selLength = 0;
}

void BookDocument::CboArcTypeChange() {
  dirty = true;
  // A choice outside the list changes no control.
  if (cboArcType < 0 || cboArcType > 6) return;
  const bool folder = cboArcType == 3 || cboArcType == 4;
  const bool textFile = cboArcType == 5 || cboArcType == 6;
  cboArchiveInFront = folder;  // else the file box, enabled for a text file only
  txtArchiveEnabled = textFile;
  cmdBrowseArchiveEnabled = folder || textFile;
}

void BookDocument::ChkSplitClick() {
  txtSplitEnabled = chkSplit == 1;
  dirty = true;
}

void BookDocument::CmdRemEditClick(int index) {
  if (index != 0 || !fraRemEditVisible) return;
  double at = SafeVal(lstRemailersTag);
  // The tag holds the index of the hop being edited. Outside 0 to 50 there is no cell to write,
  // and the editor is just hidden.
  if (at >= 0 && at < kBookCells) CommitHopEdit(*this, RemDirect[static_cast<std::size_t>(at)]);
  fraRemEditVisible = false;
}

void BookDocument::ApplyChainType() {
  mixmasterColours = chainType == 1;
  // Relies on the two caption ids being adjacent, Cypherpunk first, and on chainType being 0 or 1.
  lblAddRemailer = Lang(LangId::AddCypherpunkRemailerFirst + chainType) + ":";
  mnuRTypeCaption =
      chainType == 1 ? Lang(LangId::UseCypherpunkRemailers) : Lang(LangId::UseMixmasterRemailers);
  // Switching to Mixmaster needs its folder configured; switching back from it is possible without
  // one.
  mnuRTypeEnabled = !St().Cnf[CnfSec::Remailers][CnfRemailers::MixFolder].empty() || chainType == 1;
  cboLatentVisible = chainType == 0 || mnuOption[0];
  lblChainsVisible = chainType == 1 && mnuOption[0];
}

}  // namespace zvl
