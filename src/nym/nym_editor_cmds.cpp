// The reply-block editor's commands: the block clipboard, the clear commands, the account
// actions and the Options menu.
#include "core/cnf_cells.h"
#include "core/language.h"
#include "core/message_box.h"
#include "core/program_title.h"
#include "core/state.h"
#include "core/timed_msgbox.h"
#include "core/util_text.h"
#include "core/window_menus.h"
#include "nym/nym_editor.h"
#include "nym/nym_registry.h"

namespace zvl {

// Slot 0 of the book's arrays is the clipboard and slots from 1 up are the real blocks, so copy
// and paste are the same move with the two numbers swapped.
void NymEditor::StoreClipboardBlock(int from, int to) {
  book.BlockData[to] = book.BlockData[from];
  for (int h = 0; h < kNymHops; ++h) {
    book.Remailer[to][h] = book.Remailer[from][h];
    book.AllDirect[to][h] = book.AllDirect[from][h];
    // The test comes after the copy so that the empty name ending the chain is copied too. A
    // three-hop chain pasted over a five-hop one thus ends after hop three; the cells beyond it
    // keep their old text.
    if (book.Remailer[from][h].empty()) break;
  }
}

// The controls must be stored before the copy, because StoreClipboardBlock reads only the book.
void NymEditor::CopyReplyBlock() {
  EditorOK();
  SaveBlockControls();
  StoreClipboardBlock(CurrentBlock, 0);
}

// Replaces the shown block as a whole and reloads the controls last, so that they show the pasted
// data.
void NymEditor::PasteReplyBlock() {
  EditorOK();
  book.BookChanged = true;
  StoreClipboardBlock(0, CurrentBlock);
  LoadBlockControls();
}

void NymEditor::CopyPassphrases() {
  EditorOK();
  SaveBlockControls();
  BlockRecordCount count;
  std::string records = BuildBlockRecords(book, cboNym, cboMaxDate, &count);
  lblStat = BlockRecordStatus(count);
  if (host) host->SetSecretClipboard(records);
}

// Returns true when the clear may go ahead. The question is asked only when the ConfirmClear
// setting is 1; with another value the clear proceeds at once.
bool NymEditor::ConfirmClear(const std::string& text) {
  EditorOK();
  book.BookChanged = true;
  if (SafeVal(St().Cnf[CnfSec::Books][CnfBooks::ConfirmClear]) != 1) return true;
  return MsgBox(text, mb::OKCancel | mb::Question, Lang(LangId::Confirm)) == mb::OK;
}

void NymEditor::ResetBlockTabs() {
  for (int b = 1; b < kNymBlocks; ++b) tabRBCaption[b] = std::to_string(b);
  CurrentBlock = 1;
  chkActive = 0;
  LoadBlockControls();
  // These two defaults must follow LoadBlockControls, which fills the controls from the emptied
  // block.
  cboToHead = "Anon-To:";
  txtXHeaders = kEmptyFinalHeaders;
}

void NymEditor::ClearReplyBlock() {
  if (!ConfirmClear(Lang(LangId::ClearReplyBlock) + " " + std::to_string(CurrentBlock) + "?"))
    return;
  int b = CurrentBlock;
  book.BlockData[b][0] = SignPosition(chkActive);  // the shown Active box is what stays
  for (int c = 1; c < kNymBlockCols; ++c) book.BlockData[b][c].clear();
  // An empty first name is enough to end the chain, since the loops over hops stop at the first
  // empty name.
  book.Remailer[b][0].clear();
  LoadBlockControls();
  cboToHead = "Anon-To:";
  txtXHeaders = kEmptyFinalHeaders;
}

void NymEditor::ClearAllReplyBlocks() {
  if (!ConfirmClear(Lang(LangId::ClearAllReplyBlocks))) return;
  // Starting at 1 spares slot 0, so a copied block can still be pasted after the clear.
  for (int b = 1; b < kNymBlocks; ++b) {
    book.BlockData[b].fill("");
    book.Remailer[b].fill("");
    book.AllDirect[b].fill("");
  }
  // Block 1 starts out active; a block whose first cell evaluates to zero is skipped when records
  // are built.
  book.BlockData[1][0] = "1";
  ResetBlockTabs();
}

void NymEditor::ClearBook() {
  if (!ConfirmClear(Lang(LangId::AskClearNymBook))) return;
  ClearNymBookData();
  book.BlockData[1][0] = "1";
  ResetBlockTabs();
  book.notes.clear();
  book.log.clear();
  chkNymComm[0] = chkNymComm[2] = 1;
  chkAccount[0] = 1;
  ChkAccountClick(0, 1);
  book.AutomateMark = false;
}

// Keeps the three action boxes exclusive: ticking one unticks and disables the other two, and
// unticking it enables them again. Box 0 also forces chkUpRB to 1 and box 1 forces it to 0, both
// locking it, while box 2 leaves it free.
void NymEditor::ChkAccountClick(int index, int value) {
  if (index < 0 || index > 2) return;
  chkAccount[index] = value;
  bool free = value == 0;
  // While the controls are being filled from a book, the change is not the user's and must not
  // mark the book as changed.
  if (!FillingControls) book.BookChanged = true;
  switch (index) {
    case 0:
      if (value) {
        chkAccount[1] = chkAccount[2] = 0;
        chkUpRB = 1;
        ChkUpRBClick();
      }
      chkAccountEnabled[1] = chkAccountEnabled[2] = chkUpRBEnabled = free;
      break;
    case 1:
      if (value) {
        chkAccount[0] = chkAccount[2] = 0;
        chkUpRB = 0;
        ChkUpRBClick();
      }
      chkAccountEnabled[0] = chkAccountEnabled[2] = chkUpRBEnabled = free;
      break;
    default:
      if (value) {
        chkAccount[0] = chkAccount[1] = 0;
        if (!FillingControls)
          MsgBox(Lang(LangId::AccountKeyChangeNotice), mb::Information, Lang(LangId::NymBook));
      }
      chkAccountEnabled[0] = chkAccountEnabled[1] = free;
      chkUpRBEnabled = true;
      break;
  }
}

void NymEditor::OptionClick(int index) {
  // Index 3 lies within the array but has no NymOption item.
  if (index < 0 || index > 4 || index == 3) return;
  bool checked = !mnuOption[index];
  if (index == NymOption::UpdateRegistry && !checked) {
    int checkValue = 0;
    bool answered = false;
    int button = TimedMsgBox(Lang(LangId::AskRegistryUpdateOff), 0, kProgramTitle, 0, 2, 0, "&OK",
                             "&Cancel", "&Help", "", checkValue, answered);
    if (button == 3) ShowHelp(0, "#UpdateReg", "");
    // Every answer but button 1 leaves the option on, including Help, which shows its page first.
    if (button != 1) return;
  }
  mnuOption[index] = checked;
  book.NKData[index] = checked ? "True" : "False";
  book.BookChanged = true;
  if (index != NymOption::ShowAdvanced || checked) return;
  cboMaxDate.clear();
  // Going through the click handler also enables the boxes that box 2 had locked.
  if (chkAccount[2]) ChkAccountClick(2, 0);
  EditorOK();
  EncryptLabelClick(true);
}

}  // namespace zvl
