/*
 * Runs a nym book window without widgets: commands and events change the editor's state, and a
 * host, when one is set, shows the result. The constructor enters the inbox in the shared slot
 * table, Load fills the controls, and FirstActivate takes the slot and reads the book; WindowSlot
 * is -1 until then, and command letters wait. The book's path is kept in the shared NymBookPaths
 * under that slot. File commands and closing first write the shown block back into the book, so
 * that the save prompt and the save work on current values.
 */
#include "nym/nym_window.h"

#include <algorithm>

#include "chain/chain_resolve.h"
#include "core/cnf_cells.h"
#include "core/language.h"
#include "core/mail_date.h"
#include "core/main_window_log.h"
#include "core/message_box.h"
#include "core/pdata_cells.h"
#include "core/program_clock.h"
#include "core/state.h"
#include "core/util_file.h"
#include "core/util_text.h"

namespace zvl {

namespace {

constexpr int kNymWindowKind = 1;

// "a b c d" gives "a b c"; a text with fewer than three blanks comes back whole.
std::string CutBeforeThirdBlank(const std::string& text) {
  std::size_t at = 0;
  for (int i = 0; i < 3; ++i) {
    // The test on i matters when the text begins with a blank: a first hit at 0 must not make the
    // second search start at 0 again.
    at = text.find(' ', at == 0 && i == 0 ? 0 : at + 1);
    if (at == std::string::npos) return text;
  }
  return text.substr(0, at);
}

bool PromptToSave() { return SafeVal(St().Cnf[CnfSec::Books][CnfBooks::PromptToSave]) == 1; }

}  // namespace

namespace {
constexpr PlacementCells kNymPlaceCells{PD::NymBookLeft, PD::NymBookTop, PD::NymBookWidth,
                                        PD::NymBookHeight, PD::NymBookWindowState};
}  // namespace

NymPlacement ReadNymPlacement() { return ReadWindowPlacement(kNymPlaceCells); }

void StoreNymPlacement(const NymPlacement& p) { StoreWindowPlacement(kNymPlaceCells, p); }

NymWindowModel::NymWindowModel(TimerBackend* timers, int slot)
    : tagSlot(slot), inbox(timers, kNymWindowKind, slot), clipboardClear(timers) {
  // The editor, the callbacks below and the slot table all keep addresses inside this object, so
  // it must not be moved after construction.
  editor.host = this;
  clipboardClear.SetInterval(kPassphraseClearSeconds * 1000);
  clipboardClear.OnTick = [this] {
    clipboardClear.SetEnabled(false);
    // The clipboard is emptied only while it still holds the copied secret; whatever was copied
    // since stays.
    if (!secretOnClipboard.empty() && St().clipboard->Text() == secretOnClipboard)
      St().clipboard->SetText("");
    // clear() only resets the length, so the characters are overwritten first.
    std::fill(secretOnClipboard.begin(), secretOnClipboard.end(), '\0');
    secretOnClipboard.clear();
  };
  inbox.OnCommand = [this](const std::string& letters) {
    if (WindowSlot == -1) {
      // Letters sent before the first activation wait for it.
      inbox.tmrReload.Tag = letters + inbox.tmrReload.Tag;
      inbox.tmrReload.SetEnabled(true);
      return;
    }
    HandleCommand(letters);
    if (host) host->Refresh();
  };
  if (slot >= 0 && slot < 10) St().NymBookWindows[slot] = &inbox;
}

NymWindowModel::~NymWindowModel() {
  // The slot may belong to a newer window by now, so it is emptied only while it still points to
  // this inbox.
  if (tagSlot >= 0 && tagSlot < 10 && St().NymBookWindows[tagSlot] == &inbox)
    St().NymBookWindows[tagSlot] = nullptr;
  // Passphrases copied from this window do not outlive it on the clipboard.
  if (!secretOnClipboard.empty() && St().clipboard && St().clipboard->Text() == secretOnClipboard)
    St().clipboard->SetText("");
}

std::string NymWindowModel::Path() const {
  return WindowSlot < 0 ? "" : St().NymBookPaths[WindowSlot];
}

void NymWindowModel::Load() {
  cboMaxDateList.clear();
  // The clock is read once, so all entries count from the same moment; dates are numbers of days,
  // and today + 7 is one week on.
  double today = SafeNow();
  for (int days : {7, 14, 21, 28, 42, 56, 70, 84})
    cboMaxDateList.push_back(CutBeforeThirdBlank(FormatMailDate(0, today + days)));
  editor.book.NKData[27] = editor.lblEncryptKey;
  ReloadLists("");
  editor.CurrentBlock = 1;
  editor.TabRBClick(1);
  editor.TabNymClick(editor.tabNym);
  editor.keyPreview = true;
  WindowSlot = -1;
}

bool NymWindowModel::FirstActivate() {
  if (WindowSlot != -1) return true;
  // The slot is taken before the load because the path is looked up by it. It stays taken after a
  // failure, so a second call would return true: the caller must act on the first false.
  WindowSlot = tagSlot;
  if (LoadNymBook(editor.book, *this, St().NymBookPaths[WindowSlot])) return true;
  St().NymBookPaths[WindowSlot].clear();
  return false;
}

void NymWindowModel::ReloadLists(const std::string& kind) {
  lists.Reload(kind, editor);
  if (kind == "Remailers") editor.lblStat = Lang(LangId::RemailerListReloaded);
  if ((kind.empty() || kind == "Fonts") && host) host->ApplyFonts();
  if (host) host->Refresh();
}

void NymWindowModel::HandleCommand(const std::string& letters) {
  if (letters.empty()) return;
  editor.EditorOK();
  auto has = [&](char c) { return letters.find(c) != std::string::npos; };
  // 'X' covers every list, so the single letters are then skipped. Otherwise the table sets the
  // order, not the text: "KH" reloads HeaderChoice before Keys.
  if (has('X')) {
    ReloadLists("");
  } else {
    static const std::pair<char, const char*> kinds[] = {
        {'H', "HeaderChoice"}, {'A', "Addresses"}, {'R', "Remailers"}, {'K', "Keys"},
        {'M', "Nyms"},         {'F', "Fonts"},     {'P', "Profiles"}};
    for (const auto& [letter, kind] : kinds)
      if (has(letter)) ReloadLists(kind);
  }
  if (!has('L')) return;
  std::string path;
  // The swap takes the path and empties the inbox field, so a later 'L' cannot load the same path
  // again by accident.
  path.swap(inbox.cboNymTag);
  if (SafeDir(path).empty()) return;
  editor.SaveBlockControls();
  if (!SavePrompt()) return;
  LoadPath(path);
}

// A book that fails to load leaves the window on its old book, and so on the old path: a later
// save must never write this book over the file that could not be read.
void NymWindowModel::LoadPath(const std::string& path) {
  if (LoadNymBook(editor.book, *this, path)) St().NymBookPaths[WindowSlot] = path;
}

bool NymWindowModel::SavePrompt() {
  // The loop ends after Yes only when the save has cleared BookChanged. With the prompt setting
  // off, the result is true with nothing asked and nothing saved.
  while (PromptToSave() && editor.book.BookChanged) {
    int answer = MsgBox(Lang(LangId::AskSaveBookChanges), mb::YesNoCancel | mb::Question, Path());
    if (answer == mb::No) return true;
    if (answer != mb::Yes) return false;
    SaveNymBook(editor.book, *this, Path());
  }
  return true;
}

void NymWindowModel::BeforeFileCommand() {
  editor.EditorOK();
  editor.SaveBlockControls();
}

void NymWindowModel::FileOpen() {
  BeforeFileCommand();
  if (!SavePrompt()) return;
  FileChoiceRequest r;
  r.kind = FileChoice::Open;
  r.initialFolder = SplitPath(Path(), 0);
  r.title = Lang(LangId::OpenDocument);
  r.filter = "Nym Books (*.NBK)|*.NBK|All Files (*.*)|*.*";
  r.filterIndex = 1;
  std::string chosen = UserUi().ChooseFile(r);
  if (!chosen.empty()) LoadPath(chosen);
}

void NymWindowModel::FileReOpen() {
  BeforeFileCommand();
  std::string path = Path();
  if (SafeDir(path).empty()) {
    MsgBox(Lang(LangId::FileNotFound) + "\r" + path, mb::OKOnly | mb::Critical,
           Lang(LangId::FileNotFound));
    return;
  }
  // OK gives up the changes. Saving is not offered, because it would replace the very file that is
  // to be read again.
  if (PromptToSave() && editor.book.BookChanged &&
      MsgBox(Lang(LangId::AskReloadBook), mb::OKCancel | mb::Question, path) != mb::OK)
    return;
  LoadNymBook(editor.book, *this, path);
}

bool NymWindowModel::FileSave() {
  BeforeFileCommand();
  return SaveNymBook(editor.book, *this, Path());
}

void NymWindowModel::FileSaveAs() {
  BeforeFileCommand();
  std::string path = Path();
  // The extension decides the proposed name and the filter: an nbk book starts with filter 1
  // (*.NBK), any other with filter 2 (*.*).
  bool nbk = Lower(SplitPath(path, 3)) == "nbk";
  FileChoiceRequest r;
  r.kind = FileChoice::Save;
  r.initialFolder = SplitPath(path, 0);
  r.fileName = nbk ? SplitPath(path, 2) : SplitPath(path, 1);
  r.title = Lang(LangId::SaveMessageBook);
  r.filter = "Nym Books (*.NBK)|*.NBK|All Files (*.*)|*.*";
  r.filterIndex = nbk ? 1 : 2;
  std::string chosen = UserUi().ChooseFile(r);
  if (chosen.empty()) return;
  // Two windows on one file would overwrite each other's saves, so a path held by another slot is
  // refused, whatever its case. The window's own slot is skipped, which allows saving to the
  // present path.
  for (int s = 0; s < 10; ++s) {
    if (s == WindowSlot || St().NymBookPaths[s].empty()) continue;
    if (Lower(St().NymBookPaths[s]) == Lower(chosen)) {
      MsgBox(Lang(LangId::BookOpenAnotherWindow), mb::OKOnly | mb::Critical, Lang(LangId::Error));
      return;
    }
  }
  // Path, status and caption change only after the save succeeded; on failure the window stays
  // with its old file.
  if (!SaveNymBook(editor.book, *this, chosen)) return;
  St().NymBookPaths[WindowSlot] = chosen;
  editor.lblStat = Lang(LangId::BookSaved) + " " + chosen;
  caption = SplitPath(chosen, 2) + " - " + Lang(LangId::NymBook);
}

void NymWindowModel::FileSaveAndClose() {
  if (FileSave() && host) host->CloseWindow();
}

bool NymWindowModel::QueryClose() {
  if (WindowSlot == -1) return true;
  editor.EditorOK();
  editor.SaveBlockControls();
  if (!SavePrompt()) {
    St().UnloadCancelled = 1;
    return false;
  }
  // A reference, so that setting it to 0 below clears the mark in the shared table and not in a
  // copy.
  auto& busy = St().DocumentBusy[kNymWindowKind][WindowSlot];
  if (busy == 0) return true;
  if (MsgBox(Lang(LangId::WindowStillBusyCloseAnyway),
             mb::YesNo | mb::Exclamation | mb::DefaultButton2,
             Lang(LangId::WorkInProgressTitle)) != mb::Yes) {
    St().UnloadCancelled = 1;
    return false;
  }
  // The user closes over running work: the busy mark goes, the build is told to stop, and the wait
  // for the DOS job ends.
  busy = 0;
  buildStopRequested = true;
  St().mainLog->StopDosWait();
  St().DosJobTag.clear();
  return true;
}

void NymWindowModel::Unload(const NymPlacement& placement) {
  editor.PassphraseWait = 0;
  // A window closed before its first activation frees the slot it was given as well.
  const int slot = WindowSlot != -1 ? WindowSlot : tagSlot;
  if (slot >= 0 && slot < 10) {
    St().NymBookPaths[slot].clear();
    if (St().NymBookWindows[slot] == &inbox) St().NymBookWindows[slot] = nullptr;
  }
  inbox.tmrReload.SetEnabled(false);
  WindowSlot = -1;
  StoreNymPlacement(placement);
}

void NymWindowModel::RefreshStats() {
  editor.lblStat = Lang(LangId::RefreshingRemailerStatistics);
  RunWebCommand(1, "", "");
}

void NymWindowModel::ViewStats() { RunWebCommand(0, StatsPagePath(), ""); }

void NymWindowModel::GetCpunkKeys() { RunWebCommand(2, "", ""); }

void NymWindowModel::ShowAuto() {
  editor.EditorOK();
  std::vector<std::string> hops;
  // A copy, so the resolver cannot change the editor's own directives.
  std::vector<std::string> directives(editor.HopDirectives.begin(), editor.HopDirectives.end());
  ChainResolveRequest request;  // no hops: the list of candidates
  ResolveChain(hops, directives, request);
}

std::string NymWindowModel::HelpAnchor() const {
  static const char* anchors[] = {"#NymBook", "#NymBookRB", "#NymBookNotes", "#NymBookLog"};
  // The mask keeps the index within the four anchors: 5 would give entry 1.
  return anchors[editor.tabNym & 3];
}

// --- NymBookView ---

void NymWindowModel::SetBusy(bool busy) {
  if (host) host->SetBusy(busy);
}

void NymWindowModel::SetStatus(const std::string& text) { editor.lblStat = text; }

// The counterpart of ShowBook, which writes the same fields; a control added to one belongs in the
// other. chkPreview is the one value held by the model itself and not by the editor.
NymBookControls NymWindowModel::ReadControls() {
  NymBookControls c;
  const NymEditor& e = editor;
  c.cboNym = e.cboNym;
  c.cboUserID = e.cboUserID;
  c.cboMaxDate = e.cboMaxDate;
  c.txtName = e.txtName;
  c.txtNymComm = e.txtNymComm;
  c.chkAccount = e.chkAccount;
  c.chkUpRB = e.chkUpRB;
  c.chkPreview = chkPreview;
  c.chkNymComm = e.chkNymComm;
  c.lblEncryptKey = e.lblEncryptKey;
  return c;
}

void NymWindowModel::ShowTexts(const std::string& notes, const std::string& log) {
  editor.book.notes = notes;
  editor.book.log = log;
}

void NymWindowModel::ShowBook(const NymBook&, const NymBookFill& fill) {
  NymEditor& e = editor;
  const NymBookControls& c = fill.controls;
  e.FillingControls = true;
  e.cboNym = c.cboNym;
  e.cboUserID = c.cboUserID;
  e.cboMaxDate = c.cboMaxDate;
  e.txtName = c.txtName;
  e.txtNymComm = c.txtNymComm;
  e.chkNymComm = c.chkNymComm;
  e.lblEncryptKey = c.lblEncryptKey.empty() ? "Encrypt-Key:" : c.lblEncryptKey;
  // Two passes through the click handler: every box is cleared before one is set, so no tick of
  // the previous book is left when the new ones go on.
  for (int i = 0; i < 3; ++i) e.ChkAccountClick(i, 0);
  for (int i = 0; i < 3; ++i)
    if (c.chkAccount[i]) e.ChkAccountClick(i, 1);
  e.FillingControls = false;
  e.chkUpRB = c.chkUpRB;
  chkPreview = c.chkPreview;
  e.mnuOption = fill.mnuOption;
  lblLastDate = fill.lblLastDate;
  for (int b = 1; b < kNymBlocks; ++b) {
    e.tabRBCaption[b] = fill.tabCaptions[b];
    e.tabRBTag[b].clear();
  }
  caption = fill.caption;
  // The block number and the impossible Active value must both be in place before
  // LoadBlockControls runs.
  e.CurrentBlock = 1;
  e.chkActive = -1;  // the block's Active value always runs its handler
  e.LoadBlockControls();
  e.TabNymClick(fill.showNotesTab ? NymTab::Notes : e.tabNym);
}

// The qualifier is needed: a plain PumpEvents() would call this method again without end.
void NymWindowModel::PumpEvents() { zvl::PumpEvents(); }

void NymWindowModel::SetSecretClipboard(const std::string& text) {
  St().clipboard->SetSecretText(text);
  // Remembered so that the timer and the destructor can tell whether the clipboard still holds
  // this text.
  secretOnClipboard = text;
  clipboardClear.SetEnabled(true);
}

void NymWindowModel::RefreshExplorer() {
  if (host) host->RefreshExplorer();
}

}  // namespace zvl
