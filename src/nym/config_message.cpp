/*
 * Runs the build of a configuration message from the click to the hand-off. CreateConfigMessage
 * settles the book's name, marks the window busy and calls Build, which goes through the checks,
 * the message head and the reply blocks in that order. A ConfigRun carries the growing message,
 * log and counters between the steps, and each step returns Go, Stop or Error, where anything but
 * Go ends the run. The message stays in memory until all blocks are done. CleanUp frees the window
 * after success, refusal and error alike.
 */
#include "nym/config_message.h"

#include <cmath>

#include "core/cnf_cells.h"
#include "core/language.h"
#include "core/message_box.h"
#include "core/pdata_cells.h"
#include "core/program_clock.h"
#include "core/util_date.h"
#include "core/util_file.h"
#include "core/util_text.h"
#include "core/window_commands.h"
#include "core/window_menus.h"
#include "nym/config_run.h"
#include "nym/nym_registry.h"
#include "nym/nym_window.h"
#include "pgp/key_transfer.h"
#include "platform/files.h"
#include "platform/ui.h"

namespace zvl {

namespace {

constexpr int kNymKind = 1;

// Returns a reference, so the same call tests and sets the flag. The slot must not be negative,
// since the cast would turn it into a huge index.
std::int16_t& Busy(int slot) { return St().DocumentBusy[kNymKind][static_cast<std::size_t>(slot)]; }

bool Active(const NymBook& book, int b) { return SafeVal(book.BlockData[b][0]) == 1; }

}  // namespace

// The editor and the book are references, so the run changes the open book itself. Slot and path
// are copies taken now, so any renaming has to be finished before this.
ConfigRun::ConfigRun(NymWindowModel& window)
    : w(window),
      e(window.editor),
      book(window.editor.book),
      slot(window.WindowSlot),
      path(window.Path()) {}

// Keeps the text for the error box and returns Error, so a step can end with "return r.Fail(...)".
ConfigStep ConfigRun::Fail(const std::string& text) {
  errorText = text;
  return ConfigStep::Error;
}

bool ConfigRun::Ask(const std::string& text, int style, const std::string& title, int go) {
  const int answer = MsgBox(text, style, title);
  // A stop requested while the box was open counts as a refusal, even if the right button was
  // pressed.
  return answer == go && !w.buildStopRequested;
}

void ConfigRun::SetStatus(const std::string& text) { e.lblStat = text; }
// The hourglass is on for the whole build already.
void ConfigRun::BusyPointer() {}
void ConfigRun::Refresh() {
  // Without a host there is no window to repaint, and the build goes on.
  if (w.host) w.host->Refresh();
}

namespace {

// Step 6: the checks before anything is written.
ConfigStep Checks(ConfigRun& r) {
  // The address is checked first because the nym server's address is derived from it.
  if (!AccountAddressValid(r.account)) return r.Fail(Lang(LangId::NymAddressMustBePlain));
  r.configAddress = ConfigAddress(r.account);
  if (Trim(r.accountKey).empty()) return r.Fail(Lang(LangId::ChooseAccountKeyBeforehand));
  if (!AccountNameValid(r.e.txtName)) return r.Fail(Lang(LangId::NameHasForbiddenCharacters));
  if (r.e.chkUpRB) {
    const bool zeroWarnings = ZeroRemailerWarningsOn();
    for (int b = 1; b < kNymBlocks; ++b) {
      if (!Active(r.book, b)) continue;
      // The count must be complete before the first block is built, as every block's label shows
      // it as the total.
      ++r.activeBlocks;
      if (Trim(r.book.BlockData[b][3]).empty() || Trim(r.book.BlockData[b][4]).empty())
        return r.Fail(Lang(LangId::ReplyBlock) + " " + std::to_string(b) + " " +
                      Lang(LangId::NeedsFinalHeaderDestination));
      const bool noHop = r.book.Remailer[b][1].empty() || r.book.Remailer[b][0].empty();
      // One OK covers the remaining blocks of this run; the flag starts as false again with the
      // next ConfigRun.
      if (zeroWarnings && noHop && !r.zeroConfirmed) {
        if (!r.Ask(Lang(LangId::ActiveReplyBlockWithoutHops),
                   mb::OKCancel | mb::Exclamation | mb::DefaultButton2,
                   Lang(LangId::RemailerWarning), mb::OK))
          return ConfigStep::Stop;
        r.zeroConfirmed = true;
      }
    }
    if (r.activeBlocks == 0) return r.Fail(Lang(LangId::NoReplyBlockActive));
  }
  // The first Create on a prepared book that passes the checks above only shows this notice and
  // takes the mark away; the next Create goes on.
  if (r.book.AutomateMark) {
    MsgBox(Lang(LangId::BookPreparedCheckAndCreate), mb::OKOnly | mb::Exclamation, "");
    r.book.AutomateMark = false;
    return ConfigStep::Stop;
  }
  // The accounts window works on a copy of the registry and writes it back on OK, so two writers
  // could meet here.
  if (r.book.NKData[NymOption::UpdateRegistry] == "True" && St().nym.NymConfigOpen &&
      !r.Ask(Lang(LangId::AskNymAccountsWindowOpen), mb::OKCancel | mb::Question,
             Lang(LangId::NymAccountsOpen), mb::OK))
    return ConfigStep::Stop;
  return ConfigStep::Go;
}

// Steps 8 to 11: the message file, the log header, the commands and the public key.
ConfigStep StartMessage(ConfigRun& r) {
  // From here on a temporary file exists, and CreateConfigMessage deletes it if a later step
  // fails.
  r.messagePath = TempFileName(St().PData[PD::WorkFolder]);
  if (r.messagePath.empty()) return r.Fail(Lang(LangId::UnexpectedError));
  r.message = "Config:\r\nFrom: " + LeftOf(r.account, "@") + "\r\n";
  r.log = ConfigLogHeader(SafeNow(), r.path);
  const std::string commands = NymCommandsLine(r.e);
  r.message += commands + "\r\n";
  r.log += commands + "\r\n";
  // Only account choices 0 and 2 send the public key; the others are finished with the commands
  // line.
  if (!r.e.chkAccount[0] && !r.e.chkAccount[2]) return ConfigStep::Go;
  r.e.lblStat.clear();
  r.e.lblStat = Lang(LangId::AddingAccountsPublicKey);
  r.Refresh();
  r.message += "Public-Key:\r\n";
  std::string error;
  const std::string key = ExtractPublicKey(r.accountKey, error);
  // Success is judged by the PGP armor line in the result, not by the error text.
  if (key.find("-----BEGIN PGP") == std::string::npos) {
    DeleteFiles(r.messagePath);
    // Emptied so that the caller does not delete the same file a second time.
    r.messagePath.clear();
    return r.Fail(error);
  }
  r.message += key;
  r.log += "Public Key Added: " + r.accountKey + "\r\n";
  return ConfigStep::Go;
}

// Step 15: the Max-Date of this update and the days until it.
void NoteLastUpdate(ConfigRun& r) {
  NymCells& k = r.book.NKData;
  k[9] = r.e.cboMaxDate;
  // Without a Max-Date the label is cleared, and cell 15 keeps its earlier value.
  if (k[9].empty()) {
    r.w.lblLastDate.clear();
    return;
  }
  r.w.lblLastDate = Lang(LangId::MaxDateLastSent) + ": " + k[9];
  const double today = std::floor(SafeNow() - St().TimeZoneOffset);
  const double maxDate = SafeCDate(k[9]);
  // Whole days are counted: today 45000 and a date of 45010.5 give 10. A date that has passed
  // leaves cell 15 as it was.
  if (today < maxDate) k[15] = SignPosition(std::floor(maxDate) - today);
}

// Step 18: the message goes to the message book window of the lowest open slot, or to a new
// one in slot 0.
ConfigStep HandOff(ConfigRun& r, const std::string& templateBook) {
  // A slot counts as open when it has a book path; the loop ends at the first, so with slots 2 and
  // 5 open the message goes to 2.
  int target = -1;
  for (int s = 0; s < 10 && target < 0; ++s)
    if (!St().BookPaths[static_cast<std::size_t>(s)].empty()) target = s;
  if (target < 0) {
    target = 0;
    St().BookPaths[0] = templateBook;
    St().documentWindows->Create(0, 0);
  }
  DocumentInbox* inbox = St().BookWindows[static_cast<std::size_t>(target)];
  // A path does not guarantee a window. On this error the run still holds messagePath, so the
  // caller removes the file.
  if (!inbox) return r.Fail(Lang(LangId::UnexpectedError));
  inbox->txtSubjectTag = r.messagePath;
  inbox->cboNCTag = r.accountKey;
  inbox->cboToTag[1] = r.configAddress;
  inbox->cboToTag[2] = r.path;
  inbox->cboNymTag = templateBook;
  // The command is added to the tag, so commands still waiting there are not lost. The timer is
  // started last, when all the fields it hands over are filled.
  inbox->tmrReload.Tag += "N";
  inbox->tmrReload.SetEnabled(true);
  r.messagePath.clear();  // the receiving window owns the file now
  return ConfigStep::Go;
}

// Steps 13 to 19, after the public key.
ConfigStep BuildAndHandOff(ConfigRun& r) {
  // CleanUp empties this list again, so a warning confirmed in one block holds for the other
  // blocks of this run and no longer.
  St().chain.ConfirmedWarnings.Clear();
  if (r.e.chkUpRB) {
    for (int b = 1; b < kNymBlocks; ++b) {
      if (!Active(r.book, b)) continue;
      // ordinal counts the active blocks while b is the place in the book: with blocks 1 and 4
      // active, block 4 is number 2 of 2.
      ++r.ordinal;
      const ConfigStep step = r.BuildBlock(b);
      if (step != ConfigStep::Go) return step;
      if (r.w.buildStopRequested) return ConfigStep::Stop;
    }
  }
  // Written in one go after the last block, so a stop in the loop never leaves half a message.
  // Mode 0600 lets only the owner read it.
  if (!WriteFileAtomic(r.messagePath, r.message, &r.errorText, 0600)) return ConfigStep::Error;
  if (r.book.NKData[NymOption::UpdateRegistry] == "True") {
    std::string status = r.e.lblStat;
    if (!UpdateNymRegistry(r.book, r.w.ReadControls(), r.e.chkUpRB != 0, status))
      return r.Fail(Lang(LangId::NymRegistryFull));
    r.e.lblStat = status;
  }
  // Comes before the log is saved, so that the new date cells are in the book when SaveNymBook
  // writes it.
  if (r.e.chkUpRB) NoteLastUpdate(r);
  if (r.book.NKData[NymOption::UpdateLog] == "True") {
    r.book.log = AddLogEntry(r.book.log, r.log);
    SaveNymBook(r.book, r.w, r.path);
  }
  const std::string templateBook = ConfigTemplateBook(r.path);
  if (templateBook.empty()) return r.Fail(Lang(LangId::UnexpectedError));
  if (HandOff(r, templateBook) != ConfigStep::Go) return ConfigStep::Error;
  // CleanUp looks for this text to tell a finished run from a failed one.
  r.e.lblStat = std::to_string(r.activeBlocks) + " " + Lang(LangId::ReplyBlocksBuilt);
  return ConfigStep::Go;
}

ConfigStep Build(ConfigRun& r) {
  r.e.cboNym = Trim(r.e.cboNym);
  r.account = r.e.cboNym;
  r.accountKey = r.e.cboUserID;
  r.e.lblStat = Lang(LangId::CheckingBook);
  r.Refresh();
  ConfigStep step = Checks(r);
  if (step != ConfigStep::Go) return step;
  // The registry records take this run's tags only from a saved book; an unsaved one would send
  // reply blocks whose replies could never be decrypted.
  if (!SaveNymBook(r.book, r.w, r.path)) return r.Fail(Lang(LangId::ConfigStoppedBookNotSaved));
  // BuildBlock fills only the entries of the blocks it builds, so without this the others would
  // keep tags and chains from an earlier run.
  r.book.BlockTags.fill("");
  r.book.BlockChains.fill("");
  step = StartMessage(r);
  if (step != ConfigStep::Go) return step;
  return BuildAndHandOff(r);
}

// Step 20, on every way out once the window is busy.
void CleanUp(ConfigRun& r) {
  NymWindowModel& w = r.w;
  // Any status without the success text is replaced, so a message left over from a middle step
  // does not stay on show.
  if (r.e.lblStat.find(Lang(LangId::ReplyBlocksBuilt)) == std::string::npos)
    r.e.lblStat = Lang(LangId::NotQueued);
  w.SetBusy(false);
  w.config.chkCreateEnabled = true;
  w.config.chkCreate = 0;
  w.config.windowEnabled = true;
  St().chain.ConfirmedWarnings.Clear();
  St().book.hopPreview->Unload();
  if (r.slot >= 0) Busy(r.slot) = 0;
  w.inbox.tmrReload.SetEnabled(true);
  w.RefreshExplorer();
  if (w.host) w.host->Refresh();
}

void ShowError(ConfigRun& r) {
  const std::string text = r.errorText.empty() ? Lang(LangId::UnexpectedError) : r.errorText;
  MsgBox(text + "\r\n", mb::OKOnly | mb::Critical, Lang(LangId::QueueingError));
}

}  // namespace

// Entry point of the Create button. Each early return unticks the button, as otherwise it would
// stay pressed with no build running.
void CreateConfigMessage(NymWindowModel& w) {
  NymEditor& e = w.editor;
  if (w.WindowSlot < 0 || Busy(w.WindowSlot) != 0) {
    w.config.chkCreate = 0;
    return;
  }
  // An open remailer edit is taken over before the controls are stored, so the build sees what is
  // on the screen.
  if (e.fraRemEditVisible) e.EditorOK();
  e.SaveBlockControls();
  if (Lower(SplitPath(w.Path(), 2)) == "default" || e.book.NKData[3] == kNymBookPrepared) {
    const int answer =
        MsgBox(Lang(LangId::NymBookNeedsOwnName), mb::OKCancel | mb::Information, "");
    if (answer != mb::OK) {
      w.config.chkCreate = 0;
      return;
    }
    w.FileSaveAs();
  }
  // Made after the save under a new name, so that the run's path is the new one.
  ConfigRun r(w);
  r.preview = w.chkPreview != 0;
  w.SetBusy(true);
  Busy(r.slot) = 1;
  w.config.chkCreateEnabled = false;
  w.config.windowEnabled = false;
  if (w.host) w.host->Refresh();
  // Starts as Error, so an exception out of Build ends in the error box and still reaches CleanUp.
  ConfigStep step = ConfigStep::Error;
  try {
    step = Build(r);
  } catch (const std::exception& ex) {
    r.errorText = Lang(LangId::UnexpectedError) + "\r\n" + ex.what();
  }
  // A run stopped by a question or an error leaves no message behind; one handed off
  // belongs to the message book window.
  if (step != ConfigStep::Go && !r.messagePath.empty()) DeleteFiles(r.messagePath);
  if (step == ConfigStep::Error) ShowError(r);
  CleanUp(r);
}

// CreateConfigMessage returns only when the build has ended and then resets the tick itself.
void ChkQueClick(NymWindowModel& w, int index, bool ticked) {
  if (index == 0) {
    w.config.chkCreate = ticked ? 1 : 0;
    if (ticked) CreateConfigMessage(w);
    return;
  }
  w.chkPreview = ticked ? 1 : 0;
  if (!ticked) St().book.hopPreview->Unload();
  // During a build the status line belongs to the build, so only the setting is stored; the run
  // uses its own copy, taken at the start.
  if (w.WindowSlot >= 0 && Busy(w.WindowSlot) != 0) return;
  w.editor.lblStat = Lang(ticked ? LangId::PreviewOn : LangId::PreviewOff);
}

void ChkNymCommClick(NymWindowModel& w, int index, bool ticked) {
  NymEditor& e = w.editor;
  e.chkNymComm[static_cast<std::size_t>(index)] = ticked ? 1 : 0;
  // Only box 2 being unticked by the user asks; filling the controls from a book does not.
  if (index != 2 || ticked || e.FillingControls) return;
  const int answer =
      MsgBox(Lang(LangId::AskCryptrecvOff), mb::OKCancel | mb::Information, "", mb::OK);
  if (answer == mb::Cancel) e.chkNymComm[2] = 1;
}

}  // namespace zvl
