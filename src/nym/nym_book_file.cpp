/*
 * Saving copies the window's account controls into the record's cells, settles chains and texts,
 * and hands the composed text to the file writer; loading parses the file into a separate record,
 * moves it into the window's book and derives from it what the window is to show. Both work on the
 * caller's NymBook and report through the view. The busy pointer set at the start is taken back on
 * each way out, and BookChanged is cleared only at the end of a successful run.
 */
#include "nym/nym_book_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "core/language.h"
#include "core/mail_date.h"
#include "core/message_box.h"
#include "core/program_clock.h"
#include "core/state.h"
#include "core/util_text.h"
#include "platform/files.h"
#include "platform/ui.h"

namespace zvl {

namespace {

int Value(const std::string& cell) { return static_cast<int>(SafeVal(cell)); }

// The cell numbers here mirror those NymBookFillFor reads, so the two change together. Cells
// without a control in this list, such as 7, 9, 15 and 27, keep what the record holds.
void StoreControls(NymBook& book, const NymBookControls& k) {
  auto& c = book.NKData;
  // This replaces the mark of a prepared book, so once saved it no longer opens on its notes.
  c[3] = kNymBookSavedMark;
  c[8] = k.cboMaxDate;
  c[10] = k.cboNym;
  c[11] = k.cboUserID;
  for (int i = 0; i < 3; ++i) c[12 + i] = SignPosition(k.chkAccount[i]);
  c[16] = SignPosition(k.chkUpRB);
  c[17] = k.txtName;
  c[18] = k.txtNymComm;
  c[19] = SignPosition(k.chkPreview);
  for (int i = 0; i < 7; ++i) c[20 + i] = SignPosition(k.chkNymComm[i]);
}

// The Max-Date box keeps the book's distance in days from the day it is opened: day, month
// and year of that date ("21 Jan 1999"), or cell 8 itself when the date gives no such text.
std::string MaxDateText(NymCells& c) {
  if (Trim(c[8]).empty()) return {};
  if (SafeVal(c[15]) == 0) c[15] = "28";
  // With a text such as "21 Jan 1999 08:00:00" the loop finds blanks at 2, 6 and 11, and the first
  // 11 characters remain.
  std::string date = FormatMailDate(0, SafeNow() + SafeVal(c[15]));
  std::size_t blank = 0;
  for (int n = 0; n < 3; ++n) {
    blank = date.find(' ', n == 0 ? 0 : blank + 1);
    if (blank == std::string::npos) return c[8];
  }
  return date.substr(0, blank);
}

void LoadFailed(NymBookView& view, const std::string& path, const std::string& why) {
  view.SetStatus(Lang(LangId::BookNotRead) + " " + path);
  MsgBox(Lang(LangId::UnableReadMessageBook) + " " + path + "\r" + why, mb::OKOnly | mb::Critical,
         Lang(LangId::Error));
  view.SetBusy(false);
}

}  // namespace

NymBookFill NymBookFillFor(NymBook& book, const NymBookControls& shown, const std::string& path) {
  auto& c = book.NKData;
  NymBookFill f;
  NymBookControls& k = f.controls;
  k.cboNym = c[10];
  k.cboUserID = c[11];
  // These boxes count as checked only for exactly 1, while chkUpRB and the nym commands take over
  // whatever number their cell holds.
  for (int i = 0; i < 3; ++i) k.chkAccount[i] = Value(c[12 + i]) == 1 ? 1 : 0;
  k.chkUpRB = Value(c[16]);
  k.cboMaxDate = MaxDateText(c);
  k.txtName = c[17];
  k.txtNymComm = c[18];
  k.chkPreview = Value(c[19]) == 1 ? 1 : 0;
  for (int i = 0; i < 7; ++i) k.chkNymComm[i] = Value(c[20 + i]);
  if (c[27].empty()) c[27] = shown.lblEncryptKey;
  k.lblEncryptKey = c[27];
  // Index 3 is left out because cell 3 holds the save mark, not a check.
  for (int i : {0, 1, 2, 4}) f.mnuOption[i] = c[i] == "True";
  c[0] = f.mnuOption[0] ? "True" : "False";
  if (!c[9].empty()) f.lblLastDate = Lang(LangId::MaxDateLastSent) + ": " + c[9];
  for (int b = 1; b < kNymBlocks; ++b)
    f.tabCaptions[b] = std::to_string(b) + (SafeVal(book.BlockData[b][0]) >= 1 ? "*" : "");
  f.caption = std::filesystem::path(path).stem().string() + " - " + Lang(LangId::NymBook);
  f.showNotesTab = c[3] == kNymBookPrepared;
  return f;
}

bool SaveNymBook(NymBook& book, NymBookView& view, const std::string& path) {
  view.SetBusy(true);
  view.SetStatus(Lang(LangId::SavingBook) + " " + path);
  StoreControls(book, view.ReadControls());
  CutNymChains(book);
  BlankNymBookText(book.notes);
  BlankNymBookText(book.log);
  // Shown after the blanking, so the window's boxes match the text that goes into the file.
  view.ShowTexts(book.notes, book.log);
  std::string error;
  if (!WriteFileAtomic(path, ComposeNymBook(book), &error, 0600)) {
    view.SetStatus(Lang(LangId::UnableSaveMessageBook) + " " + path);
    MsgBox(Lang(LangId::UnableSaveMessageBook) + " " + path + "\r" + error,
           mb::OKOnly | mb::Critical, Lang(LangId::Error));
    view.SetBusy(false);
    return false;
  }
  view.SetStatus(Lang(LangId::Saved) + " " + path);
  view.RefreshExplorer();
  view.SetBusy(false);
  book.BookChanged = false;
  return true;
}

bool LoadNymBook(NymBook& book, NymBookView& view, const std::string& path) {
  view.SetBusy(true);
  view.SetStatus(Lang(LangId::ReadingBook) + " " + path);
  std::string bytes, error;
  if (!ReadFileBytes(path, bytes)) {
    // If errno is still zero, EIO stands in, so the message names an error and not success.
    LoadFailed(view, path, std::strerror(errno ? errno : EIO));
    return false;
  }
  NymBook read;
  bool oldLayout = false;
  NymBookReadStatus status = ParseNymBook(bytes, read, oldLayout, error);
  if (status == NymBookReadStatus::NotANymBook) {
    view.SetStatus(Lang(LangId::BookNotRead) + " " + path);
    MsgBox(Lang(LangId::FileNotMessageBook) + " " + path, mb::OKOnly | mb::Critical,
           Lang(LangId::Error));
    view.SetBusy(false);
    return false;
  }
  if (status == NymBookReadStatus::Failed) {
    LoadFailed(view, path, error);
    return false;
  }
  if (oldLayout)
    MsgBox(Lang(LangId::NymBookOldLayout), mb::OKOnly | mb::Exclamation,
           Lang(LangId::OlderNymBook));
  book = std::move(read);
  // The fill runs on the moved record because it also settles cells there, and it reads the
  // controls before ShowBook replaces the caption it may need.
  NymBookFill fill = NymBookFillFor(book, view.ReadControls(), path);
  view.ShowBook(book, fill);
  // Cleared after ShowBook, so a change flagged while the window fills does not count as the
  // user's.
  book.BookChanged = false;
  book.AutomateMark = fill.showNotesTab;
  view.SetStatus(Lang(LangId::BookRead) + " " + path);
  view.SetBusy(false);
  return true;
}

}  // namespace zvl
