#include "book/book_document.h"

#include "core/language.h"
#include "core/message_box.h"
#include "core/state.h"
#include "core/util_file.h"
#include "core/util_text.h"
#include "platform/ui.h"

namespace zvl {

namespace {

const char* Flag(bool on) { return on ? "True" : "False"; }

// The first `limit` bytes of a text, not cutting a UTF-8 character or a CR LF in two.
std::string CutText(const std::string& text, std::size_t limit) {
  if (text.size() <= limit) return text;
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  if (end > 0 && text[end - 1] == '\r' && text[end] == '\n') --end;  // nor a CR LF
  return text.substr(0, end);
}

}  // namespace

std::string PlainBoxCut(const std::string& text, std::size_t limit) { return CutText(text, limit); }

BookDocument::BookDocument() = default;

std::string BookDocument::Path() const {
  return slot >= 0 && slot < 10 ? St().BookPaths[static_cast<std::size_t>(slot)] : std::string();
}

void BookDocument::RefreshBookState() {
  if (extraTabInFront) txtHeaders[0] = txtHeaders[1];
  caption = SplitPath(Path(), 2) + " - " + Lang(LangId::MessageBook);
  int attachments = AttachmentCount();
  lblAttach = attachments > 0 ? Lang(LangId::Attachments) + ":" + SignPosition(attachments) : "";
  lblAttachItalic = attachments > 0 && chkEncrypt[0] == 1 && !cboEncrypt[0].empty();
  double chains = SafeVal(BKData[0]);
  if (chains < 1 || chains > 5 || BKData[5] != "True") BKData[0] = "1";
  chains = SafeVal(BKData[0]);
  lblChains = "Chains:" + SignPosition(chains);
  lblChainsBold = chains > 1;
}

void BookDocument::RefreshBookLists(const std::string& section) {
  if (section.empty() || section == "Remailers") cboRemailer = FillRemailerCombo(chainType);
  if (listener) listener->RefreshBookLists(section);
}

void BookDocument::MnuOptionClick(int index) {
  if (index < 0 || index > 1) return;
  bool on = !mnuOption[static_cast<std::size_t>(index)];
  mnuOption[static_cast<std::size_t>(index)] = on;
  BKData[static_cast<std::size_t>(5 + index)] = Flag(on);
  dirty = true;
  if (index == 0) {
    if (!on) {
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
      mnuOption[1] = false;
      BKData[6] = "False";
      return;
    }
    txtMessage = PlainBoxCut(rtbMessage);
    rtbMessage.clear();
    plainActive = true;
  } else {
    rtbMessage = txtMessage;
    txtMessage.clear();
    plainActive = false;
  }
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
  if (at >= 0 && at < kBookCells) CommitHopEdit(*this, RemDirect[static_cast<std::size_t>(at)]);
  fraRemEditVisible = false;
}

void BookDocument::ApplyChainType() {
  mixmasterColours = chainType == 1;
  lblAddRemailer = Lang(LangId::AddCypherpunkRemailerFirst + chainType) + ":";
  mnuRTypeCaption =
      chainType == 1 ? Lang(LangId::UseCypherpunkRemailers) : Lang(LangId::UseMixmasterRemailers);
  mnuRTypeEnabled = !St().Cnf[CnfSec::Remailers][CnfRemailers::MixFolder].empty() || chainType == 1;
  cboLatentVisible = chainType == 0 || mnuOption[0];
  lblChainsVisible = chainType == 1 && mnuOption[0];
}

}  // namespace zvl
