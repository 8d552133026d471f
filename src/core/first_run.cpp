#include "core/first_run.h"

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <functional>

#include "core/config_file.h"
#include "core/lang_ids.h"
#include "core/language.h"
#include "core/main_window.h"
#include "core/message_box.h"
#include "core/program_title.h"
#include "core/prompts.h"
#include "core/state.h"
#include "core/timed_msgbox.h"
#include "core/util.h"
#include "core/window_commands.h"
#include "core/window_menus.h"
#include "platform/files.h"
#include "platform/user_folder.h"

namespace zvl {

namespace {

namespace fs = std::filesystem;

constexpr const char* kTitle = kProgramTitle;
constexpr char kPgpLibraryChoice[] = "GnuPG &library";
constexpr char kPgpProgramChoice[] = "&pgp program";
constexpr char kDefaultTemplateName[] = "Default.TBK";
constexpr char kDefaultNymBookName[] = "Default.NBK";

// Every step runs with its failures ignored: a step that fails is skipped.
void Quietly(const std::function<void()>& step) {
  try {
    step();
  } catch (const std::exception&) {
  }
}

// A folder in the user's own program folder.
std::string InUserFolder(const std::string& name) { return (UserProgramFolder() / name).string(); }

void ResetRunState() {
  auto& st = St();
  st.KeepDate[17] = 0;                                   // last capability purge
  st.PData[PD::RecentFolders].clear();                   // recent folders
  st.PData[PD::KeyListCount] = "0";                      // count of the cached key listing
  st.PData[PD::LastTextFile].clear();                    // last text file picked
  st.Cnf[CnfSec::Global][CnfGlobal::DialEntry].clear();  // dial-up entry and its credentials
  st.Cnf[CnfSec::Global][CnfGlobal::DialCredentials].clear();
}

void MakeFolders() {
  auto& st = St();
  st.Cnf[CnfSec::Global][CnfGlobal::WorkFolder] = DefaultWorkFolder();
  EnsureDirectory(st.Cnf[CnfSec::Global][CnfGlobal::WorkFolder]);
  st.PData[PD::WorkFolder] = st.Cnf[CnfSec::Global][CnfGlobal::WorkFolder];
  st.Cnf[CnfSec::Global][CnfGlobal::QueueFolder] = InUserFolder("Queue");
  EnsureDirectory(st.Cnf[CnfSec::Global][CnfGlobal::QueueFolder]);
  st.Cnf[CnfSec::Retrieval][CnfRetrieval::BooksFolder] = InUserFolder("Books");
  EnsureDirectory(st.Cnf[CnfSec::Retrieval][CnfRetrieval::BooksFolder]);
  EnsureDirectory(InUserFolder("Stats"));
  st.Cnf[CnfSec::Stats][CnfStats::CacheFolder] = (UserProgramFolder() / "Stats" / "Cache").string();
  EnsureDirectory(st.Cnf[CnfSec::Stats][CnfStats::CacheFolder]);
  st.Cnf[CnfSec::Retrieval][CnfRetrieval::MailFolder] = InUserFolder("Mail");
  EnsureDirectory(st.Cnf[CnfSec::Retrieval][CnfRetrieval::MailFolder]);
  EnsureDirectory(st.Cnf[CnfSec::Retrieval][CnfRetrieval::MailFolder] + "/Inbox");
}

// The recent-folder list gets the books folder alone, and the explorer shows it.
void ShowBooksFolder() {
  auto* m = St().main.get();
  if (!m) return;
  const std::string books = InUserFolder("Books");
  m->cboRecentList = {books};
  FillFolderTree(books, 0);
}

// The message book template shipped in the program's Books folder goes into the user's own
// Books folder, so a new user has a book to open; one the user already has is kept.
void CopyShippedTemplate() {
  const fs::path shipped = St().AppDir / "Books" / kDefaultTemplateName;
  const fs::path target = UserProgramFolder() / "Books" / kDefaultTemplateName;
  if (!SafeDir(target.string()).empty()) return;
  std::string bytes;
  if (ReadFileBytes(shipped, bytes)) WriteFileAtomic(target, bytes, nullptr, 0600);
}

// The empty nym book shipped in the program's Books/Nyms folder (Update Nym Registry ticked)
// goes into the user's own Books/Nyms folder, made here for it, so a nym account can be started
// from it; one the user already has is kept.
void CopyShippedNymBook() {
  const fs::path shipped = St().AppDir / "Books" / "Nyms" / kDefaultNymBookName;
  const fs::path nyms = UserProgramFolder() / "Books" / "Nyms";
  const fs::path target = nyms / kDefaultNymBookName;
  if (!SafeDir(target.string()).empty()) return;
  std::string bytes;
  if (!ReadFileBytes(shipped, bytes)) return;
  EnsureDirectory(nyms.string());
  WriteFileAtomic(target, bytes, nullptr, 0600);
}

void CopyNymTemplate() {
  const fs::path books = UserProgramFolder() / "Books";
  const fs::path target = books / "Nyms" / kDefaultTemplateName;
  if (!SafeDir(target.string()).empty()) return;
  std::error_code ec;  // the Nyms folder is not made here; a failed copy is ignored
  fs::copy_file(books / kDefaultTemplateName, target, ec);
}

void AskPgpBackEnd() {
  int check = 0;
  bool answered = false;
  // Both back ends are GnuPG: once through its library, once through our pgp program.
  int button = TimedMsgBox(Lang(LangId::AskWhichPgp), 0, kTitle, 0, 1, 0, kPgpLibraryChoice,
                           kPgpProgramChoice, "", "", check, answered);
  auto& st = St();
  st.Cnf[CnfSec::Global][CnfGlobal::PgpBackEnd] =
      button == 2 ? "0" : "1";  // 0: the PGP 2.6 command line, 1: the library
  st.PData[PD::PgpBackEnd] = st.Cnf[CnfSec::Global][CnfGlobal::PgpBackEnd];
}

// The Mixmaster folder: the MIXPATH folder, else the program folder, where our mixmaste lives.
void AskMixmasterFolder() {
  const char* env = std::getenv("MIXPATH");
  const std::string suggestion = env && *env ? std::string(env) : St().AppDir.string();
  std::string current = suggestion, history;
  std::string folder = StripTrailingBackslash(
      ChooseFolder(current, Lang(LangId::MixFolderTitle), history, Lang(LangId::AskMixFolder)));
  if (!folder.empty() && SafeDir(folder + "/mixmaste").empty()) {
    MsgBox(Lang(LangId::NotAMixFolder), mb::OKOnly | mb::Critical, Lang(LangId::FileNotFound));
    folder.clear();
  }
  St().Cnf[CnfSec::Remailers][CnfRemailers::MixFolder] = folder;
}

void AskVerifyConnection() {
  const bool yes =
      MsgBox(Lang(LangId::AskVerifyConnection), mb::YesNo | mb::Question, kTitle) == mb::Yes;
  if (auto* m = St().main.get()) {
    m->mnuDialOpt[0] = yes;
    m->Changed();
  }
  St().PData[PD::VerifyConnection] = yes ? "True" : "False";
}

void AskStatisticsInterval() {
  std::string answer = "5";
  if (!UserUi().InputBox(Lang(LangId::AskStatsInterval), kTitle, answer)) answer.clear();
  double hours = SafeVal(answer);
  auto& cnf = St().Cnf[CnfSec::Stats];
  if (hours > 0) {
    if (hours < 1) hours = 1;
    cnf[CnfStats::RefreshHours] = SignPosition(hours);
    cnf[CnfStats::AutoRefresh] = "1";
  } else {
    cnf[CnfStats::AutoRefresh] = "0";
  }
}

// Loads the statistics browser without showing it, which runs the pending command, and
// unloads it again.
void RunInBrowser(const char* command) {
  St().PendingWebCommand = command;
  St().statsBrowser->Load();
  St().statsBrowser->Unload();
}

// True when a source box of the statistics settings holds an address.
bool SourcesSet() {
  const auto& cnf = St().Cnf[CnfSec::Stats];
  for (int cell : {CnfStats::CpunkStatsPages, CnfStats::CpunkKeyPages, CnfStats::MixStatsPages,
                   CnfStats::MixKeyPages})
    if (cnf[cell].find_first_not_of(" \t\r\n") != std::string::npos) return true;
  return false;
}

// No address of statistics or keys ships with the program: the user names the sources in the
// statistics settings, opened at their Cypherpunk page, and the fetch follows once the dialog
// closed with sources in it. False when there is still none (the dialog was cancelled).
bool AskForSources() {
  if (SourcesSet()) return true;
  MsgBox(Lang(LangId::FirstRunNoSources), mb::OKOnly | mb::Information, kTitle);
  Windows().ShowConfig("frmCfStats", 2, "");
  while (Windows().ConfigOpen("frmCfStats")) WaitForEvents();
  return SourcesSet();
}

void FetchStatisticsAndKeys() {
  auto& st = St();
  MainWindowView& view = *st.mainView;
  Quietly([&] {
    view.SetBusy(true);
    view.EnableControls(false);
  });
  st.SettingsCheckRunning = true;  // nothing else starts work meanwhile
  Quietly([] { RunInBrowser(kRefreshStats); });
  Quietly([&] {
    RunInBrowser(st.Cnf[CnfSec::Remailers][CnfRemailers::MixFolder].empty() ? kUpdateCPunkKeys
                                                                            : kUpdateBothKeys);
  });
  st.SettingsCheckRunning = false;
  st.KeyUpdateBusy = true;  // the check offers no key fetch of its own now
  Quietly([] { RunCheckSettings("", false, false); });
  st.KeyUpdateBusy = false;
  Quietly([&] {
    view.EnableControls(true);
    view.SetBusy(false);
  });
}

}  // namespace

std::string DefaultWorkFolder() { return (St().DataDir / "TMP").string(); }

bool UserFolderWritable() { return CanCreateFilesIn(UserProgramFolder()); }

void FirstRunSetup() {
  Quietly(ResetRunState);
  Quietly(MakeFolders);
  Quietly(CopyShippedTemplate);
  Quietly(CopyShippedNymBook);  // before the explorer shows the Books folder, so Nyms is seen
  Quietly(ShowBooksFolder);
  Quietly(CopyNymTemplate);
  Quietly([] {
    if (!UserFolderWritable())
      MsgBox(Lang(LangId::UserFolderNotWritable) + "\r\r" + UserProgramFolder().string(),
             mb::OKOnly | mb::Information, kTitle);
  });
  Quietly(AskPgpBackEnd);
  Quietly(AskMixmasterFolder);
  Quietly(AskVerifyConnection);
  Quietly(AskStatisticsInterval);
  Quietly(SaveSettings);
  Quietly([] {
    if (MsgBox(Lang(LangId::AskFetchStatsNow), mb::OKCancel | mb::Question, kTitle) == mb::OK &&
        AskForSources())
      FetchStatisticsAndKeys();
    else
      MsgBox(Lang(LangId::FetchStatsLater), mb::OKOnly | mb::Information, kTitle);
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
