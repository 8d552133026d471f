/*
 * Checks one section of the settings, or all of them for an empty name, repairing some values and
 * turning other problems into warning lines. CheckSettings fills a CheckRun and sends it through
 * fixed stages: the checks, the save, the warning box and the commands to open windows. The save
 * follows the checks because they change settings in place. The stages share the CheckRun, which
 * gathers the warnings, the window command and the marks for boxes the user closed, and these
 * decide the result.
 */
#include "pgp/settings_check.h"

#include <cstdlib>
#include <exception>
#include <initializer_list>

#include "core/config_file.h"
#include "core/language.h"
#include "core/main_window_log.h"
#include "core/message_box.h"
#include "core/state.h"
#include "core/text_basics.h"
#include "core/util.h"
#include "core/window_commands.h"
#include "core/window_menus.h"
#include "pgp/mix_setup_check.h"
#include "pgp/pgp_config.h"
#include "pgp/profile_check.h"
#include "pgp/remailer_key_check.h"
#include "pgp/settings_defaults.h"
#include "platform/timer.h"

namespace zvl {

namespace {

// One run of the check: what it collects on the way.
struct CheckRun {
  std::string section;
  bool noSave = false;
  bool keyCheck = false;
  std::string warnings;
  // Later steps overwrite earlier ones, so the last step that sets it decides what the windows
  // receive.
  std::string bookCommand;
  // Set when a missing-key box was closed without its tick; with `mixWarned` it can fail a full
  // run that has no warning lines.
  bool keysWarned = false;
  bool mixWarned = false;

  // Whether a step of these sections runs: the empty name (all sections) belongs to each.
  bool In(std::initializer_list<const char*> sections) const {
    if (section.empty()) return true;
    for (const char* s : sections)
      if (section == s) return true;
    return false;
  }
};

// Keeps SettingsCheckRunning and the hourglass on for the run and puts both back on every
// way out, a failure included, so no section stays busy afterwards.
class RunningMark {
 public:
  RunningMark() {
    St().SettingsCheckRunning = true;
    Pointer(true);
  }
  ~RunningMark() {
    St().SettingsCheckRunning = false;
    Pointer(false);
  }
  RunningMark(const RunningMark&) = delete;
  RunningMark& operator=(const RunningMark&) = delete;

 private:
  static void Pointer(bool busy) {
    // An exception must not escape: from the destructor it would end the program, and from the
    // constructor it would leave SettingsCheckRunning on, since the destructor of a half-built
    // object does not run.
    try {
      St().mainView->SetBusy(busy);
    } catch (...) {
    }
  }
};

std::string Environment(const char* name) {
  // getenv gives null for an unset variable, which a std::string cannot be built from. Callers see
  // unset and empty alike.
  const char* value = std::getenv(name);
  return value ? value : "";
}

// A sub-check that fails (a file that exists but cannot be read or written) becomes a warning
// line; the run goes on, so the settings are still saved and every problem shown.
template <typename Step>
void Guarded(CheckRun& run, Step step) {
  // Only std::exception is turned into a warning; anything else ends the run in CheckSettings.
  try {
    step();
  } catch (const std::exception& e) {
    run.warnings += Lang(LangId::UnexpectedError) + " " + e.what() + kCrLf;
  }
}

// Whether the search path lists the folder (one entry, a trailing "/" allowed, case ignored).
bool SearchPathHolds(const std::string& searchPath, const std::string& folder) {
  const std::string wanted = Lower(folder);
  // The added colon closes the last entry, so the loop needs no special case: "/usr/bin:/opt/pgp"
  // yields "/usr/bin" and then "/opt/pgp".
  std::string rest = Trim(searchPath) + ":";
  for (std::size_t colon; (colon = rest.find(':')) != std::string::npos;) {
    std::string entry = rest.substr(0, colon);
    rest.erase(0, colon + 1);
    if (Lower(entry) == wanted || Lower(entry) == wanted + "/") return true;
  }
  return false;
}

void CheckPgpProgram(CheckRun& run) {
  const std::string folder = StripTrailingBackslash(Environment("PGPPATH"));
  // Without the folder neither config.txt nor the search path can be tested, so one warning stands
  // for all and the key check is skipped.
  if (folder.empty()) {
    run.warnings +=
        Lang(LangId::PgpPathNotSet) + "  " + Lang(LangId::Pgp26UnusableUntilCorrected) + kCrLf;
    return;
  }
  if (SafeDir(folder + "/config.txt").empty())
    run.warnings +=
        Lang(LangId::PgpConfigurationFileMissing) + ": " + folder + "/config.txt" + kCrLf;
  else
    Guarded(run, [&] { run.warnings += WritePgpConfig(folder); });
  // A missing config.txt does not stop the run, but a folder outside PATH does, before the
  // remailer keys are looked up.
  if (!SearchPathHolds(Environment("PATH"), folder)) {
    run.warnings +=
        Lang(LangId::PgpPathNotInPath) + "  " + Lang(LangId::Pgp26UnusableUntilCorrected) + kCrLf;
    return;
  }
  Guarded(run, [&] { run.warnings += CheckRemailerKeys(run.keysWarned, run.keyCheck); });
}

// Global folders, the PGP back end and the Mixmaster set-up.
void CheckGlobalFolders(CheckRun& run) {
  auto& st = St();
  run.bookCommand = "R";
  const std::string work = st.PData[PD::WorkFolder];
  if (!EnsureDirectory(work))
    run.warnings += Lang(LangId::UnableCreateWorkFolder) + ": " + work + kCrLf;
  if (WorkFolderTooLong(work)) run.warnings += Lang(LangId::WorkFolderPathLong) + kCrLf;
  st.Cnf[CnfSec::Global][CnfGlobal::QueueFolder] =
      StripTrailingBackslash(st.Cnf[CnfSec::Global][CnfGlobal::QueueFolder]);
  if (!EnsureDirectory(st.Cnf[CnfSec::Global][CnfGlobal::QueueFolder]))
    run.warnings += Lang(LangId::UnableCreateQueueFolder) + kCrLf;

  // The PGP library needs neither PGPPATH nor config.txt, so its branch goes straight to the
  // remailer keys.
  if (SafeVal(st.PData[PD::PgpBackEnd]) != 0)
    Guarded(run, [&] { run.warnings += CheckRemailerKeys(run.keysWarned, run.keyCheck); });
  else
    CheckPgpProgram(run);

  // The defaults are completed first, so the test below sees the folder setting as it stands
  // afterwards. If it is still empty, the Mixmaster check is passed over without a warning.
  CompleteMixmasterDefaults();
  if (st.Cnf[CnfSec::Remailers][CnfRemailers::MixFolder].empty()) return;
  ApplyMixPath(Environment("MIXPATH"));
  Guarded(run, [&] { run.warnings += CheckMixmasterSetup(run.mixWarned); });
}

void CheckStatsFolder(CheckRun& run) {
  auto& st = St();
  auto& cache = st.Cnf[CnfSec::Stats][CnfStats::CacheFolder];
  cache = StripTrailingBackslash(cache);
  if (!EnsureDirectory(cache))
    run.warnings += Lang(LangId::UnableCreateStatisticsCacheFolder) + ": " + cache + kCrLf;
  // Compared after the trailing backslash is stripped from the cache folder, and without regard to
  // case.
  if (Lower(cache) == Lower(st.PData[PD::WorkFolder]))
    run.warnings += Lang(LangId::StatsCacheIsWorkFolder) + kCrLf;
  if (SafeVal(st.Cnf[CnfSec::Stats][CnfStats::RefreshHours]) < 1)
    st.Cnf[CnfSec::Stats][CnfStats::RefreshHours] = "1";
}

void CheckMailFolders(CheckRun& run) {
  auto& st = St();
  run.bookCommand.clear();
  auto& mail = st.Cnf[CnfSec::Retrieval][CnfRetrieval::MailFolder];
  auto& templates = st.Cnf[CnfSec::Retrieval][CnfRetrieval::BooksFolder];
  mail = StripTrailingBackslash(mail);
  templates = StripTrailingBackslash(templates);
  // An empty setting names no folder: "/" + "Inbox" would be made at the file system's root.
  bool made = !mail.empty();
  if (made) {
    made = EnsureDirectory(mail + "/");
    // The call stands before "&& made", so Inbox is tried even when the mail folder failed, while
    // the earlier failure still counts.
    made = EnsureDirectory(mail + "/Inbox") && made;
  }
  if (!made) run.warnings += Lang(LangId::UnableCreateMailFolderInbox) + kCrLf;
  if (templates.empty() || SafeDir(templates + "/*.TBK").empty())
    run.warnings += Lang(LangId::NoReplyTemplate) + kCrLf;
}

// Steps 2 to 11: every check of the section, in order.
void RunChecks(CheckRun& run) {
  // Runs whatever the section, ahead of the checks that read the global folders.
  CompleteGlobalDefaults();
  if (run.In({"Global", "Remailers"})) CheckGlobalFolders(run);
  if (run.In({"Remailers"})) {
    run.bookCommand = "R";
    NormaliseRemailerNumbers();
  }
  if (run.In({"Retrieval"})) {
    Guarded(run, [&] { CheckRetrievalProfiles(run.warnings); });
    // Set outside Guarded, so the windows get their command even when the profile check throws.
    run.bookCommand = "P";
  }
  if (run.In({"Send"})) {
    Guarded(run, [&] { CheckSendProfiles(run.warnings); });
    run.bookCommand = "P";
  }
  if (run.In({"News"})) {
    Guarded(run, [&] { CheckNewsProfiles(run.warnings); });
    run.bookCommand = "P";
  }
  if (run.In({"Addresses"})) run.bookCommand = "A";
  if (run.In({"Books"})) run.bookCommand = "HR";
  if (run.In({"Stats"})) CheckStatsFolder(run);
  if (run.In({"Ret"})) CheckMailFolders(run);
}

void ShowWarnings(const CheckRun& run) {
  // Without a user interface no box appears, but the warnings still make the check return false.
  if (run.warnings.empty() || !St().ui) return;
  MsgBox(Lang(LangId::PleaseCheckFollowingSettings) + ":" + kCrLf + kCrLf + run.warnings,
         mb::OKOnly | mb::Exclamation, Lang(LangId::CheckConfiguration));
}

// Step 14: the commands to the open windows.
void SendWindowCommands(CheckRun& run) {
  auto& st = St();
  if (run.section == "Global") {
    run.bookCommand = "RKF";
    St().mainLog->RefreshMainLists("Fonts");
  }
  // A full run passes through "R", "P", "A" and "HR" and is cleared by the mail folder step; "X"
  // then replaces the lot. A run for "Stats" or "Ret" alone sends an empty command.
  if (run.section.empty()) run.bookCommand = "X";
  BroadcastBookCommand(run.bookCommand);
  if ((run.section.empty() || run.section == "Stats") && st.WebWindowLoaded)
    st.statsBrowser->PostRequest(kReloadRequest);
  if (run.section == "Ret" && st.ViewerLoaded && st.mailstore.tmrUpdate) {
    // The tag is set before the timer is enabled, so the next tick finds it.
    st.mailstore.tmrUpdate->Tag = "R";
    st.mailstore.tmrUpdate->SetEnabled(true);
  }
}

bool Check(CheckRun& run) {
  RunChecks(run);
  // Saving does not depend on the warnings: repaired values are stored even when problems remain.
  if (!run.noSave) SaveSettings();
  ShowWarnings(run);
  SendWindowCommands(run);
  // An unticked box about keys or Mixmaster fails only the full run; for a single section the
  // warning lines alone decide.
  if (run.section.empty() && (run.keysWarned || run.mixWarned)) return false;
  return run.warnings.empty();
}

}  // namespace

bool CheckSettings(const std::string& section, bool noSave, bool keyCheck) {
  // Declared outside the try, so the busy state lasts until the error box of a failed run has been
  // closed.
  RunningMark running;
  CheckRun run;
  run.section = section;
  run.noSave = noSave;
  run.keyCheck = keyCheck;
  try {
    return Check(run);
  } catch (const std::exception& e) {
    // A failure of the error box itself is swallowed too, so the caller gets false rather than a
    // second exception.
    try {
      ErrorBox(e.what());
    } catch (...) {
    }
  } catch (...) {
  }
  return false;
}

namespace {

class PgpSettingsChecker final : public SettingsChecker {
 public:
  bool Check(const std::string& section, bool noSave, bool keyCheck) override {
    return CheckSettings(section, noSave, keyCheck);
  }
};

}  // namespace

void InstallCheckSettings() {
  // Static, because St() keeps only a pointer to it.
  static PgpSettingsChecker checker;
  St().settingsChecker = &checker;
}

}  // namespace zvl
