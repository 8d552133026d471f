/*
 * Moves a book between its file and the window's record. Saving gathers the controls into the
 * cells, builds a BookRecord from them and hands it to ComposeBook and an atomic write. Reading
 * goes the other way: ParseBook fills a fresh record, ClearBook empties the window, the record is
 * copied in, and ApplyRecord derives controls and menu states from the cells. That order matters,
 * because the handlers run by ApplyRecord act on the window's current state and mark it changed.
 */
#include "book/book_file.h"

#include <cerrno>
#include <cstring>

#include "core/language.h"
#include "core/message_box.h"
#include "core/state.h"
#include "core/util_text.h"
#include "platform/files.h"
#include "platform/ui.h"

namespace zvl {

namespace {

// NUL and Ctrl-Z cannot stand in a book file: they become blanks, in the window too.
void BlankControlChars(std::string& text) {
  // Each byte is replaced by one blank, so the length stays the same and selection offsets remain
  // valid.
  for (char& c : text)
    if (c == '\0' || c == '\x1a') c = ' ';
}

void ShowNotice(int number) {
  switch (number) {
    case 403:
      MsgBox(Lang(LangId::OlderBookAsksAutomaticTest), mb::OKOnly | mb::Exclamation, "");
      break;
    case 104:
      MsgBox(Lang(LangId::AlternateTextCut), mb::OKOnly | mb::Exclamation,
             Lang(LangId::TextTooLong));
      break;
    case 102:
      MsgBox(Lang(LangId::BookEndsBeforeText), mb::OKOnly | mb::Exclamation,
             Lang(LangId::IncompleteMessageBook));
      break;
    default: break;
  }
}

bool Set(const std::string& cell) { return cell == "True"; }

// The fraction is dropped. ParseBook has already refused fractions and out-of-range numbers in
// cells 40 to 43.
int Value(const std::string& cell) { return static_cast<int>(SafeVal(cell)); }

// Steps after the record is taken: the controls, menu checks and states follow the cells, and
// the handlers run as a user's change would.
void ApplyRecord(BookDocument& doc, const std::string& path) {
  auto& c = doc.BKData;
  // The value goes in before its handler runs, because CboArcTypeChange reads it to enable the
  // archive controls.
  doc.cboArcType = Value(c[45]);
  doc.CboArcTypeChange();
  // Cells 25, 26 and 27 are To, CC and BCC.
  for (std::size_t i = 0; i < 3; ++i) doc.cboTo[i] = c[25 + i];
  doc.cboNym = c[28];
  doc.txtSubject = c[29];
  doc.cboNC = c[30];
  // Both tabs start with the same headers; otherwise RefreshBookState could copy an outdated Extra
  // tab over the ones just read.
  doc.txtHeaders[0] = doc.txtHeaders[1] = c[31];
  doc.cboEncrypt[0] = c[32];
  doc.cboEncrypt[1] = c[33];
  doc.cboArchive = c[36];
  doc.txtArchive = c[37];
  doc.txtWork = c[38];
  doc.txtAttach = c[39];
  doc.cboEncode = Value(c[40]);
  doc.chkEncrypt = {Value(c[41]), Value(c[42])};
  doc.chkSplit = Value(c[43]);
  doc.txtSplit = c[44];
  doc.ChkSplitClick();
  // This cell and cells 4, 9 and 10 hold a setting's value rather than a flag, so the menu check
  // only tells whether there is one: "78" in cell 2 checks the wrap option.
  doc.mnuWrapOpt = SafeVal(c[2]) != 0;
  doc.mnuSetSig = !c[4].empty();
  doc.mnuOverrideSMTP = !c[10].empty();
  doc.mnuRemixComp = Set(c[14]);
  doc.mnuExpire = SafeVal(c[9]) != 0;
  doc.mnuExpireCaption = Lang(LangId::Expiration) + (doc.mnuExpire ? "  [" + c[9] + "]" : "");
  // MnuOptionClick inverts the flag, so it is preset to the opposite: "True" in cell 5 gives false
  // here and true after the click. When the option ends up off, the click also clears cboNC, set
  // from cell 30 above.
  doc.mnuOption[0] = !Set(c[5]);
  doc.MnuOptionClick(0);
  // Set without the click, which would ask its question and move the text; ReadBook has already
  // put the text in the right box.
  doc.mnuOption[1] = Set(c[6]);
  for (std::size_t i = 0; i < 3; ++i) doc.mnuFileOpt[i] = Set(c[11 + i]);
  doc.mnuFileOpt[3] = Set(c[18]);
  doc.mnuAttSubject = Set(c[19]);
  int oldChainType = doc.chainType;
  // Any value but 1 means Cypherpunk.
  doc.chainType = SafeVal(c[1]) == 1 ? 1 : 0;
  if (St().Cnf[CnfSec::Remailers][CnfRemailers::MixFolder].empty() && doc.chainType == 1)
    MsgBox(Lang(LangId::MixmasterNotSetUp), mb::OKOnly | mb::Information, "");
  // The remailer picker depends on the chain type, so it is refilled only when that type changes.
  if (doc.chainType != oldChainType) doc.RefreshBookLists("Remailers");
  // The option click above ran with the previous book's chain type, so the visibilities it set are
  // worked out again here.
  doc.ApplyChainType();
  if (SafeVal(c[15]) == 1) doc.chkQue[2] = 1;
  doc.mnuTextEnc = {Set(c[16]), Set(c[17])};
  doc.RefreshBookState();
  // The handlers above set the changed mark although the user changed nothing, so it is cleared
  // after the last of them.
  doc.dirty = false;
  doc.lblStat = Lang(LangId::BookRead) + " " + path;
  doc.RefreshBookLists("Profiles");
}

void ReadFailed(BookDocument& doc, const std::string& path, const std::string& why) {
  doc.lblStat = Lang(LangId::BookNotRead) + " " + path;
  MsgBox(Lang(LangId::UnableReadMessageBook) + " " + path + "\r" + why, mb::OKOnly | mb::Critical,
         Lang(LangId::Error));
}

}  // namespace

void CollectBookFields(BookDocument& doc) {
  // Runs first because it brings the Extra tab's headers into txtHeaders[0] and corrects the chain
  // count in cell 0, both of which are about to be stored.
  doc.RefreshBookState();
  auto& c = doc.BKData;
  for (std::size_t i = 0; i < 3; ++i) c[25 + i] = doc.cboTo[i];
  c[15] = SignPosition(doc.chkQue[2]);
  c[28] = doc.cboNym;
  c[29] = doc.txtSubject;
  c[30] = doc.cboNC;
  BlankControlChars(doc.txtHeaders[0]);
  c[31] = doc.txtHeaders[0];
  c[32] = doc.cboEncrypt[0];
  c[33] = doc.cboEncrypt[1];
  c[36] = doc.cboArchive;
  c[37] = doc.txtArchive;
  c[38] = doc.txtWork;
  c[39] = doc.txtAttach;
  c[40] = SignPosition(doc.cboEncode);
  c[41] = SignPosition(doc.chkEncrypt[0]);
  c[42] = SignPosition(doc.chkEncrypt[1]);
  c[43] = SignPosition(doc.chkSplit);
  c[44] = doc.txtSplit;
  c[45] = SignPosition(doc.cboArcType);
  // The text has no cell; SaveBook takes it from the active box after this call, already blanked.
  BlankControlChars(doc.ActiveText());
}

bool SaveBook(BookDocument& doc, const std::string& path, int archiveCopy) {
  // An archive copy is not the window's book: its changed mark and status line stay.
  const bool own = archiveCopy == 0;
  if (own) doc.lblStat = Lang(LangId::SavingBook) + " " + path;
  CollectBookFields(doc);
  int hops = doc.HopCount();
  // Directives left over from removed hops are dropped: with 3 hops, cells 3 to 50 are emptied.
  // The max covers a list without its trailing empty item, where HopCount is -1.
  for (int i = std::max(hops, 0); i < kBookCells; ++i)
    doc.RemDirect[static_cast<std::size_t>(i)].clear();
  BookRecord rec;
  rec.BKData = doc.BKData;
  // Only the copy in rec is altered, so the window's own cells keep their values.
  if (archiveCopy != 0) {
    rec.BKData[11] = "True";
    rec.BKData[45].clear();
  }
  rec.RemDirect = doc.RemDirect;
  rec.remailers = doc.lstRemailers;
  rec.attach = doc.lstAttach;
  rec.text = doc.ActiveText();
  std::string bytes, error;
  // Nothing is written when composing fails, and either step leaves its reason in error. Mode 0600
  // lets only the file's owner read and write it.
  if (ComposeBook(rec, bytes, error) && WriteFileAtomic(path, bytes, &error, 0600)) {
    if (own) {
      doc.lblStat = Lang(LangId::Saved) + " " + path;
      doc.dirty = false;
    }
    return true;
  }
  if (own) doc.lblStat = Lang(LangId::UnableSaveMessageBook) + " " + path;
  MsgBox(Lang(LangId::UnableSaveMessageBook) + " " + path + "\r" + error, mb::OKOnly | mb::Critical,
         Lang(LangId::Error));
  return false;
}

bool ReadBook(BookDocument& doc, const std::string& path) {
  doc.lblStat = Lang(LangId::ReadingBook) + " " + path;
  std::string bytes;
  if (!ReadFileBytes(path, bytes)) {
    // errno may be 0 when the failure did not come from a system call; a general input/output
    // error is then reported.
    ReadFailed(doc, path, std::strerror(errno ? errno : EIO));
    return false;
  }
  BookRecord rec;
  std::string error;
  BookReadStatus status = ParseBook(bytes, rec, error);
  if (status == BookReadStatus::NotABook) {
    doc.lblStat = Lang(LangId::BookNotRead) + " " + path;
    MsgBox(Lang(LangId::FileNotMessageBook) + " " + path, mb::OKOnly | mb::Critical,
           Lang(LangId::Error));
    return false;
  }
  // Notices gathered before a failure are shown too, ahead of the error box.
  for (int notice : rec.notices) ShowNotice(notice);
  if (status == BookReadStatus::Failed) {
    ReadFailed(doc, path, error);
    return false;
  }
  // From here on the read can no longer fail, so the old record may go.
  ClearBook(doc);
  doc.BKData = rec.BKData;
  doc.RemDirect = rec.RemDirect;
  doc.lstRemailers = rec.remailers;
  doc.lstAttach = rec.attach;
  // Must precede the text, because ActiveText picks the box by this flag.
  doc.plainActive = rec.plain;
  doc.ActiveText() = rec.text;
  ApplyRecord(doc, path);
  return true;
}

void ClearBook(BookDocument& doc) {
  doc.BKData = {};
  doc.RemDirect = {};
  // The hop and attachment lists end with one empty item, and the counts subtract it, so an empty
  // list still holds one.
  doc.lstRemailers = {""};
  doc.lstAttach = {""};
  doc.lstRemailersIndex = -1;
  doc.lstRemailersTag.clear();
  // Hidden without committing, so the option click in ApplyRecord cannot write the old book's hop
  // editor into the new chain.
  doc.fraRemEditVisible = false;
  // The text is cleared before the flag changes; the other way round, a plain box in use would
  // keep its old text.
  doc.ActiveText().clear();
  doc.plainActive = false;
  doc.selStart = doc.selLength = 0;
  for (auto* field : {&doc.cboTo[0], &doc.cboTo[1], &doc.cboTo[2], &doc.txtSubject, &doc.cboNC,
                      &doc.cboNym, &doc.cboEncrypt[0], &doc.cboEncrypt[1], &doc.txtHeaders[0],
                      &doc.txtHeaders[1], &doc.cboLatent})
    field->clear();
}

}  // namespace zvl
