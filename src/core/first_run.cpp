#include "core/first_run.h"


#include <cstdlib>
#include <exception>
#include <filesystem>
#include <functional>

#include "core/config_file.h"
#include "core/language.h"
#include "core/main_window.h"
#include "core/prompts.h"
#include "core/state.h"
#include "core/timed_msgbox.h"
#include "core/util.h"
#include "core/window_commands.h"
#include "core/window_menus.h"
#include "platform/user_folder.h"

namespace zvl {

namespace {

namespace fs = std::filesystem;

constexpr char kTitle[] = "Zorvel v2";
constexpr char kPgpLibraryChoice[] = "GnuPG &library";
constexpr char kPgpProgramChoice[] = "&pgp program";

// Every step runs with its failures ignored: a step that fails is skipped.
void Quietly(const std::function<void()>& step) {
  try {
    step();
  } catch (const std::exception&) {
  }
}

// A folder in the user's own program folder.
std::string InUserFolder(const std::string& name) { return (UserProgramFolder() / name).string(); }

int Ask(const std::string& text, int style, const std::string& title = "Zorvel") {
  return St().ui ? St().ui->MsgBox(text, style, title) : mb::Cancel;
}

void ResetRunState() {
  auto& st = St();
  st.KeepDate[17] = 0;    // last capability purge
  st.PData[73].clear();   // recent folders
  st.PData[14] = "0";     // count of the cached key listing
  st.PData[40].clear();   // last text file picked
  st.Cnf[0][10].clear();  // dial-up entry and its credentials
  st.Cnf[0][11].clear();
}

void MakeFolders() {
  auto& st = St();
  st.Cnf[0][0] = DefaultWorkFolder();
  EnsureDirectory(st.Cnf[0][0]);
  st.PData[10] = st.Cnf[0][0];
  st.Cnf[0][1] = InUserFolder("Queue");
  EnsureDirectory(st.Cnf[0][1]);
  st.Cnf[4][1] = InUserFolder("Books");
  EnsureDirectory(st.Cnf[4][1]);
  EnsureDirectory(InUserFolder("Stats"));
  st.Cnf[3][19] = (UserProgramFolder() / "Stats" / "Cache").string();
  EnsureDirectory(st.Cnf[3][19]);
  st.Cnf[4][0] = InUserFolder("Mail");
  EnsureDirectory(st.Cnf[4][0]);
  EnsureDirectory(st.Cnf[4][0] + "/Inbox");
}

// The recent-folder list gets the books folder alone, and the explorer shows it.
void ShowBooksFolder() {
  auto* m = St().main.get();
  if (!m) return;
  const std::string books = InUserFolder("Books");
  m->cboRecentList = {books};
  FillFolderTree(books, 0);
}

void CopyNymTemplate() {
  const fs::path books = UserProgramFolder() / "Books";
  const fs::path target = books / "Nyms" / "Default.TBK";
  if (!SafeDir(target.string()).empty()) return;
  std::error_code ec;  // the Nyms folder is not made here; a failed copy is ignored
  fs::copy_file(books / "Default.TBK", target, ec);
}

void AskPgpBackEnd() {
  int check = 0;
  bool answered = false;
  // Both back ends are GnuPG: once through its library, once through our pgp program.
  int button = TimedMsgBox(Lang(419), 0, kTitle, 0, 1, 0, kPgpLibraryChoice, kPgpProgramChoice,
                           "", "", check, answered);
  auto& st = St();
  st.Cnf[0][3] = button == 2 ? "0" : "1";  // 0: the PGP 2.6 command line, 1: the library
  st.PData[12] = st.Cnf[0][3];
}

// The Mixmaster folder: the MIXPATH folder, else the program folder, where our mixmaste lives.
void AskMixmasterFolder() {
  const char* env = std::getenv("MIXPATH");
  const std::string suggestion = env && *env ? std::string(env) : St().AppDir.string();
  std::string current = suggestion, history;
  std::string folder = StripTrailingBackslash(ChooseFolder(current, Lang(424), history, Lang(420)));
  if (!folder.empty() && SafeDir(folder + "/mixmaste").empty()) {
    Ask(Lang(421), mb::OKOnly | mb::Critical, Lang(66));
    folder.clear();
  }
  St().Cnf[1][15] = folder;
}

void AskVerifyConnection() {
  const bool yes = Ask(Lang(446), mb::YesNo | mb::Question) == mb::Yes;
  if (auto* m = St().main.get()) {
    m->mnuDialOpt[0] = yes;
    m->Changed();
  }
  St().PData[53] = yes ? "True" : "False";
}

void AskStatisticsInterval() {
  std::string answer = "5";
  if (!St().ui || !St().ui->InputBox(Lang(423), kTitle, answer)) answer.clear();
  double hours = SafeVal(answer);
  auto& cnf = St().Cnf[3];
  if (hours > 0) {
    if (hours < 1) hours = 1;
    cnf[18] = SignPosition(hours);
    cnf[0] = "1";
  } else {
    cnf[0] = "0";
  }
}

// Loads the statistics browser without showing it, which runs the pending command, and
// unloads it again.
void RunInBrowser(const char* command) {
  St().PendingWebCommand = command;
  WebBrowserLink* web = St().WebBrowser;
  if (!web) return;
  if (web->Load) web->Load();
  if (web->Unload) web->Unload();
}

void FetchStatisticsAndKeys() {
  auto& st = St();
  ProgramWindows* w = st.Windows;
  Quietly([&] {
    if (w && w->SetBusyPointer) w->SetBusyPointer(true);
    if (w && w->EnableMainControls) w->EnableMainControls(false);
  });
  st.SettingsCheckRunning = true;  // nothing else starts work meanwhile
  Quietly([] { RunInBrowser(kRefreshStats); });
  Quietly([&] { RunInBrowser(st.Cnf[1][15].empty() ? kUpdateCPunkKeys : kUpdateBothKeys); });
  st.SettingsCheckRunning = false;
  st.KeyUpdateBusy = true;  // the check offers no key fetch of its own now
  Quietly([] { RunCheckSettings("", false, false); });
  st.KeyUpdateBusy = false;
  Quietly([&] {
    if (w && w->EnableMainControls) w->EnableMainControls(true);
    if (w && w->SetBusyPointer) w->SetBusyPointer(false);
  });
}

}  // namespace

std::string DefaultWorkFolder() { return (St().DataDir / "TMP").string(); }

bool UserFolderWritable() { return CanCreateFilesIn(UserProgramFolder()); }

void FirstRunSetup() {
  Quietly(ResetRunState);
  Quietly(MakeFolders);
  Quietly(ShowBooksFolder);
  Quietly(CopyNymTemplate);
  Quietly([] {
    if (!UserFolderWritable())
      Ask(Lang(kLangUserFolderNotWritable) + "\r\r" + UserProgramFolder().string(),
          mb::OKOnly | mb::Information);
  });
  Quietly(AskPgpBackEnd);
  Quietly(AskMixmasterFolder);
  Quietly(AskVerifyConnection);
  Quietly(AskStatisticsInterval);
  Quietly(SaveSettings);
  Quietly([] {
    if (Ask(Lang(422), mb::OKCancel | mb::Question) == mb::OK)
      FetchStatisticsAndKeys();
    else
      Ask(Lang(425), mb::OKOnly | mb::Information);
  });
}

void FirstActivation() {
  auto& st = St();
  auto* m = st.main.get();
  if (!m || !m->Tag.empty()) return;
  m->Tag = "Loaded";
  m->SendProfileInUse = -1;
  PumpEvents();
  const bool brandNew = st.DataBrandNew;
  if (brandNew)
    FirstRunSetup();
  else
    Quietly([] { RunCheckSettings("", true, false); });
  Quietly([&] {
    st.JobRequested[2] = 1;  // dummy messages
    RequestSchedulerJob(0);
  });
  if (brandNew) Quietly([] { ShowHelp(0, "", ""); });
}

}  // namespace zvl
