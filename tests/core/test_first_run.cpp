#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "core/first_run.h"
#include "core/language.h"
#include "core/main_window.h"
#include "core/program_data.h"
#include "core/state.h"
#include "core/window_commands.h"
#include "core/window_menus.h"
#include "platform/files.h"
#include "support/fake_main_window_view.h"
#include "support/fake_program_windows.h"
#include "support/fake_stats_browser.h"
#include "support/state_fixture.h"

namespace zvl {
namespace {

namespace fs = std::filesystem;

// Keeps MIXPATH as the test found it.
class MixPathGuard {
 public:
  MixPathGuard() {
    const char* v = std::getenv("MIXPATH");
    had_ = v != nullptr;
    if (had_) old_ = v;
    ::unsetenv("MIXPATH");
  }
  ~MixPathGuard() {
    if (had_)
      ::setenv("MIXPATH", old_.c_str(), 1);
    else
      ::unsetenv("MIXPATH");
  }

 private:
  bool had_ = false;
  std::string old_;
};

// A brand-new installation: a program folder with the shipped language file and manual page,
// an empty data folder, the main window loaded, and a statistics browser whose load records
// the command waiting for it (the fetch itself is not run).
class FirstRunTest : public ::testing::Test {
 protected:
  FirstRunTest() : app(fx.dir / "prog"), data(fx.dir / "data"), web(St().timers) {
    fs::create_directories(app);
    fs::create_directories(data);
    for (const char* name : {"ZVLL-en.DAT", "ZVLH-en.htm"})
      fs::copy_file(fs::path(ZVL_SOURCE_DIR) / "data" / name, app / name);
    St().AppDir = app;
    St().DataDir = data;
    LoadLanguageFile();
    LoadMainWindowModel();
    St().DataBrandNew = true;
    web.onLoad = [this] {
      fetched.push_back(St().PendingWebCommand);
      checkRunningDuringFetch = St().SettingsCheckRunning;
      St().PendingWebCommand.clear();  // the browser runs and empties it
    };
    St().statsBrowser = &web;
    St().Windows = &w;
    St().mainView = &view;
    fx.checker.Install([this](const std::string& s, bool noSave, bool keyCheck) {
      checks.emplace_back(s, noSave, keyCheck);
      keyBusyDuringCheck = St().KeyUpdateBusy;
      return true;
    });
    mix = fx.dir / "mix";
    fx.dir.Write("mix/mixmaste", "program");
    // The user has named a statistics page; a first run without any is tested on its own.
    St().Cnf[CnfSec::Stats][CnfStats::CpunkStatsPages] = "http://stats.example/\r\n";
  }
  // The answers of a whole first run, in the order the questions come.
  void Script(int pgpButton, const std::string& folder, int verify, const std::string& hours,
              int offer) {
    TimedBoxAnswer a;
    a.button = pgpButton;
    a.answered = true;
    fx.ui.timedAnswers = {a};
    fx.ui.folderAnswers = {folder};
    fx.ui.msgBoxAnswers = {verify, offer};
    fx.ui.inputAnswers = {{!hours.empty(), hours}};
  }
  int AskedIndex(const std::string& text) const {
    for (std::size_t i = 0; i < fx.ui.asked.size(); ++i)
      if (fx.ui.asked[i].text == text) return static_cast<int>(i);
    return -1;
  }
  bool NoticeShown() const {
    for (const auto& a : fx.ui.asked)
      if (a.text.rfind(Lang(LangId::UserFolderNotWritable), 0) == 0) return true;
    return false;
  }
  bool Private(const fs::path& p) const {
    struct stat sb {};
    return ::stat(p.c_str(), &sb) == 0 && S_ISDIR(sb.st_mode) && (sb.st_mode & 0777) == 0700;
  }

  MixPathGuard mixPath;
  test::StateFixture fx;
  fs::path app, data, mix;
  test::FakeStatsBrowser web;
  test::FakeProgramWindows w;
  test::FakeMainWindowView view;
  std::vector<std::string> fetched;
  std::vector<std::tuple<std::string, bool, bool>> checks;
  bool checkRunningDuringFetch = false, keyBusyDuringCheck = false;
  int& unloads = web.unloads;
};

TEST_F(FirstRunTest, MakesTheFoldersAndStoresEveryAnswer) {
  St().PData[PD::RecentFolders] = "/old/recent\r\n";
  St().Cnf[CnfSec::Global][CnfGlobal::DialEntry] = "dial entry";
  St().KeepDate[17] = 45000;
  Script(2, mix.string() + "/", mb::Yes, "12", mb::OK);
  FirstActivation();

  auto& st = St();
  EXPECT_EQ(st.main->Tag, "Loaded");
  for (const auto& folder : {data / "TMP", app / "Queue", app / "Books", app / "Stats",
                             app / "Stats" / "Cache", app / "Mail", app / "Mail" / "Inbox"})
    EXPECT_TRUE(Private(folder)) << folder;
  EXPECT_EQ(st.Cnf[CnfSec::Global][CnfGlobal::WorkFolder], (data / "TMP").string());
  EXPECT_EQ(st.PData[PD::WorkFolder], st.Cnf[CnfSec::Global][CnfGlobal::WorkFolder]);
  EXPECT_EQ(st.Cnf[CnfSec::Global][CnfGlobal::QueueFolder], (app / "Queue").string());
  EXPECT_EQ(st.Cnf[CnfSec::Retrieval][CnfRetrieval::BooksFolder], (app / "Books").string());
  EXPECT_EQ(st.Cnf[CnfSec::Stats][CnfStats::CacheFolder], (app / "Stats" / "Cache").string());
  EXPECT_EQ(st.Cnf[CnfSec::Retrieval][CnfRetrieval::MailFolder], (app / "Mail").string());
  EXPECT_EQ(st.KeepDate[17], 0);
  EXPECT_EQ(st.PData[PD::KeyListCount], "0");
  EXPECT_EQ(st.PData[PD::LastTextFile], "");
  EXPECT_EQ(st.Cnf[CnfSec::Global][CnfGlobal::DialEntry], "");
  EXPECT_EQ(st.main->cboRecentList, (std::vector<std::string>{(app / "Books").string()}));
  EXPECT_EQ(st.main->trvFolderTag, (app / "Books").string());

  EXPECT_EQ(st.Cnf[CnfSec::Global][CnfGlobal::PgpBackEnd], "0");  // "PGP 2.6.x"
  EXPECT_EQ(st.PData[PD::PgpBackEnd], "0");
  EXPECT_EQ(st.Cnf[CnfSec::Remailers][CnfRemailers::MixFolder], mix.string());
  EXPECT_TRUE(st.main->mnuDialOpt[0]);
  EXPECT_EQ(st.PData[PD::VerifyConnection], "True");
  EXPECT_EQ(st.Cnf[CnfSec::Stats][CnfStats::AutoRefresh], "1");
  EXPECT_EQ(st.Cnf[CnfSec::Stats][CnfStats::RefreshHours], " 12");

  // The settings were saved, and the saved file no longer marks a brand-new installation.
  ASSERT_TRUE(fs::exists(data / kProgramDataFileName));
  EXPECT_EQ(fx.dir.Read("data/" + std::string(kProgramDataFileName)).find(kBrandNewMarker),
            std::string::npos);
  EXPECT_TRUE(fs::exists(data / "ZVLConf.DAT"));

  // The questions, with their texts and titles.
  ASSERT_EQ(fx.ui.Count("TimedMsgBox"), 1);
  const auto& pgp = fx.ui.asked[static_cast<std::size_t>(AskedIndex(Lang(LangId::AskWhichPgp)))];
  EXPECT_EQ(pgp.title, "Zorvel");
  EXPECT_EQ(pgp.timed.caption1, "GnuPG &library");
  EXPECT_EQ(pgp.timed.caption2, "&pgp program");
  EXPECT_EQ(pgp.timed.seconds, 0);
  // MIXPATH unset: the folder prompt starts at the program folder.
  const auto& prompt = fx.ui.asked[static_cast<std::size_t>(AskedIndex(app.string()))];
  EXPECT_EQ(prompt.kind, "ChooseFolder");
  EXPECT_EQ(prompt.title, Lang(LangId::MixFolderTitle));
  EXPECT_EQ(prompt.folder.prompt, Lang(LangId::AskMixFolder));
  EXPECT_GE(AskedIndex(Lang(LangId::AskVerifyConnection)), 0);
  EXPECT_GE(AskedIndex(Lang(LangId::AskStatsInterval)), 0);
  EXPECT_FALSE(NoticeShown());
  EXPECT_EQ(AskedIndex(Lang(LangId::NotAMixFolder)), -1);
}

TEST_F(FirstRunTest, AcceptedOfferFetchesStatisticsThenBothKeysAndChecksWithSaving) {
  Script(1, mix.string(), mb::No, "5", mb::OK);
  FirstActivation();
  EXPECT_EQ(fetched, (std::vector<std::string>{kRefreshStats, kUpdateBothKeys}));
  EXPECT_EQ(unloads, 2);
  EXPECT_TRUE(checkRunningDuringFetch);
  EXPECT_FALSE(St().SettingsCheckRunning);
  EXPECT_EQ(checks, (std::vector<std::tuple<std::string, bool, bool>>{{"", false, false}}));
  EXPECT_TRUE(keyBusyDuringCheck);
  EXPECT_FALSE(St().KeyUpdateBusy);
  EXPECT_EQ(view.enabled, (std::vector<bool>{false, true}));
  EXPECT_EQ(St().Cnf[CnfSec::Global][CnfGlobal::PgpBackEnd], "1");
  EXPECT_EQ(St().PData[PD::VerifyConnection], "False");
  EXPECT_FALSE(St().main->mnuDialOpt[0]);
  EXPECT_EQ(AskedIndex(Lang(LangId::FetchStatsLater)), -1);
  // The scheduler starts with the queue refresh, the dummy-message request standing.
  EXPECT_EQ(St().JobRequested[2], 1);
  EXPECT_EQ(St().CurrentJob, 0);
  EXPECT_TRUE(St().main->tmrSession.Enabled());
  EXPECT_EQ(St().main->tmrSession.Interval(), 100);
  // Then the user's manual opens in the browser.
  EXPECT_EQ(web.tmrLoad.Tag, (app / "ZVLH-en.htm").string());
}

// No source of statistics or keys ships: accepting the fetch first says so and opens the
// statistics settings at their Cypherpunk page; the fetch follows when the user entered a source
// there, and is left for later (text 425) when the dialog closed without one.
TEST_F(FirstRunTest, WithoutSourcesTheStatsSettingsOpenAndTheFetchFollowsOnlyWithSources) {
  auto& cnf = St().Cnf[CnfSec::Stats];
  for (const bool entered : {true, false}) {
    for (int cell : {CnfStats::CpunkStatsPages, CnfStats::CpunkKeyPages, CnfStats::MixStatsPages,
                     CnfStats::MixKeyPages})
      cnf[cell] = " \r\n";
    w.configs.clear();
    w.onConfig = [&](const std::string&) {
      if (entered) cnf[CnfStats::MixKeyPages] = "http://x.example/type2 ; http://x.example/ring";
    };
    fetched.clear();
    fx.ui.asked.clear();
    St().main->Tag.clear();
    St().DataBrandNew = true;
    Script(1, "", mb::No, "5", mb::OK);
    fx.ui.msgBoxAnswers.push_back(mb::OK);  // the box that names the missing sources
    FirstActivation();
    const int notice = AskedIndex(Lang(LangId::FirstRunNoSources));
    ASSERT_GE(notice, 0) << entered;
    EXPECT_GT(notice, AskedIndex(Lang(LangId::AskFetchStatsNow)));
    EXPECT_EQ(w.configs,
              (std::vector<std::tuple<std::string, int, std::string>>{{"frmCfStats", 2, ""}}));
    if (entered) {
      EXPECT_EQ(fetched, (std::vector<std::string>{kRefreshStats, kUpdateCPunkKeys}));
      EXPECT_EQ(AskedIndex(Lang(LangId::FetchStatsLater)), -1);
    } else {
      EXPECT_TRUE(fetched.empty());
      EXPECT_GE(AskedIndex(Lang(LangId::FetchStatsLater)), 0);
    }
  }
}

TEST_F(FirstRunTest, DeclinedOfferRunsNoCheckAndStillOpensTheManual) {
  Script(1, "", mb::No, "5", mb::Cancel);
  FirstActivation();
  EXPECT_TRUE(fetched.empty());
  EXPECT_TRUE(checks.empty());
  const int notice = AskedIndex(Lang(LangId::FetchStatsLater));
  ASSERT_GE(notice, 0);
  EXPECT_EQ(fx.ui.asked[static_cast<std::size_t>(notice)].style, mb::OKOnly | mb::Information);
  EXPECT_EQ(web.tmrLoad.Tag, (app / "ZVLH-en.htm").string());
  EXPECT_EQ(St().main->Tag, "Loaded");
  EXPECT_EQ(St().JobRequested[2], 1);
}

TEST_F(FirstRunTest, AFolderWithoutMixmasterIsRefusedAndOnlyCypherpunkKeysAreFetched) {
  ::setenv("MIXPATH", (fx.dir / "nomix").string().c_str(), 1);
  fs::create_directories(fx.dir / "nomix");
  Script(1, (fx.dir / "nomix").string(), mb::No, "5", mb::OK);
  fx.ui.msgBoxAnswers.push_front(mb::OK);  // the refusal box comes first
  FirstActivation();
  EXPECT_GE(AskedIndex((fx.dir / "nomix").string()), 0);  // the prompt starts at MIXPATH
  const int refused = AskedIndex(Lang(LangId::NotAMixFolder));
  ASSERT_GE(refused, 0);
  EXPECT_EQ(fx.ui.asked[static_cast<std::size_t>(refused)].title, Lang(LangId::FileNotFound));
  EXPECT_EQ(St().Cnf[CnfSec::Remailers][CnfRemailers::MixFolder], "");
  EXPECT_EQ(fetched, (std::vector<std::string>{kRefreshStats, kUpdateCPunkKeys}));
}

TEST_F(FirstRunTest, StatisticsIntervalAnswers) {
  struct Case {
    std::string answer;  // empty: the box is cancelled
    std::string refresh, hours;
  };
  const Case cases[] = {{"0", "0", "unchanged"}, {"abc", "0", "unchanged"},
                        {"", "0", "unchanged"},  {"0.5", "1", " 1"},
                        {"12", "1", " 12"},      {" 3 hours", "1", " 3"}};
  for (const auto& c : cases) {
    St().main->Tag.clear();
    St().DataBrandNew = true;
    St().Cnf[CnfSec::Stats][CnfStats::RefreshHours] = "unchanged";
    fx.ui.asked.clear();
    Script(1, "", mb::No, c.answer, mb::Cancel);
    FirstActivation();
    EXPECT_EQ(St().Cnf[CnfSec::Stats][CnfStats::AutoRefresh], c.refresh) << c.answer;
    EXPECT_EQ(St().Cnf[CnfSec::Stats][CnfStats::RefreshHours], c.hours) << c.answer;
    const int box = AskedIndex(Lang(LangId::AskStatsInterval));
    ASSERT_GE(box, 0);
    EXPECT_EQ(fx.ui.asked[static_cast<std::size_t>(box)].title, "Zorvel");
  }
}

TEST_F(FirstRunTest, NoWritableFolderOfTheUsersIsNamedBeforeThePgpQuestion) {
  St().AppDir = fx.dir / "not-there";  // no folder: nothing can be made in it
  FirstActivation();                   // unanswered folder boxes time out as Cancel
  const int notice =
      AskedIndex(Lang(LangId::UserFolderNotWritable) + "\r\r" + (fx.dir / "not-there").string());
  ASSERT_GE(notice, 0);
  EXPECT_EQ(fx.ui.asked[static_cast<std::size_t>(notice)].style, mb::OKOnly | mb::Information);
  EXPECT_LT(notice, AskedIndex(Lang(LangId::AskWhichPgp)));
  EXPECT_EQ(St().main->Tag, "Loaded");
  // A program folder whose path merely names "Program Files" is no reason for the notice.
  fx.ui.asked.clear();
  St().main->Tag.clear();
  St().DataBrandNew = true;
  St().AppDir = fx.dir / "Program Files" / "Zorvel";
  fs::create_directories(St().AppDir);
  FirstActivation();
  EXPECT_FALSE(NoticeShown());
}

// Installed for every user, the program folder is not the user's: the first run makes its
// folders in the user's own folder, says nothing about the program folder, and still offers
// the program folder, where our mixmaste lies, as the Mixmaster folder.
TEST_F(FirstRunTest, AnInstalledProgramMakesTheFoldersInTheUsersOwnFolder) {
  const fs::path own = fx.dir / "own";
  fs::create_directories(own);
  St().UserDir = own;
  Script(1, "", mb::No, "5", mb::Cancel);
  FirstActivation();
  auto& st = St();
  for (const auto& folder :
       {own / "Queue", own / "Books", own / "Stats" / "Cache", own / "Mail" / "Inbox"})
    EXPECT_TRUE(Private(folder)) << folder;
  EXPECT_EQ(st.Cnf[CnfSec::Global][CnfGlobal::QueueFolder], (own / "Queue").string());
  EXPECT_EQ(st.Cnf[CnfSec::Retrieval][CnfRetrieval::BooksFolder], (own / "Books").string());
  EXPECT_EQ(st.Cnf[CnfSec::Stats][CnfStats::CacheFolder], (own / "Stats" / "Cache").string());
  EXPECT_EQ(st.Cnf[CnfSec::Retrieval][CnfRetrieval::MailFolder], (own / "Mail").string());
  EXPECT_EQ(st.main->trvFolderTag, (own / "Books").string());
  EXPECT_EQ(ListMatching(app, "*").size(), 2u);  // the two shipped files alone
  EXPECT_FALSE(fs::exists(app / "Books"));
  EXPECT_GE(AskedIndex(app.string()), 0);  // the Mixmaster folder prompt
  EXPECT_FALSE(NoticeShown());
}

// An installed program's book template reaches the user's own Books folder (and its Nyms
// folder), so a new user has a book to open; a template the user already has stays as it is.
TEST_F(FirstRunTest, TheShippedBookTemplateIsCopiedIntoTheUsersOwnBooksFolder) {
  const fs::path own = fx.dir / "own";
  fs::create_directories(own / "Books" / "Nyms");
  St().UserDir = own;
  fs::create_directories(app / "Books");
  fs::copy_file(fs::path(ZVL_SOURCE_DIR) / "data" / "Books" / "Default.TBK",
                app / "Books" / "Default.TBK");
  const std::string shipped = fx.dir.Read("prog/Books/Default.TBK");
  ASSERT_EQ(shipped.rfind("ZVL2_MSGBOOK\r\n", 0), 0u);
  Script(1, "", mb::No, "5", mb::Cancel);
  FirstActivation();
  EXPECT_EQ(fx.dir.Read("own/Books/Default.TBK"), shipped);
  EXPECT_EQ(fx.dir.Read("own/Books/Nyms/Default.TBK"), shipped);
  EXPECT_EQ(fs::status(own / "Books" / "Default.TBK").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);

  fx.dir.Write("own/Books/Default.TBK", "the user's own");
  St().main->Tag.clear();
  St().DataBrandNew = true;
  Script(1, "", mb::No, "5", mb::Cancel);
  FirstActivation();
  EXPECT_EQ(fx.dir.Read("own/Books/Default.TBK"), "the user's own");
}

// The shipped empty nym book reaches the user's own Books/Nyms folder (made for it), and the
// message template follows it there; a nym book the user already has stays as it is.
TEST_F(FirstRunTest, TheShippedNymBookIsCopiedIntoTheUsersOwnNymsFolder) {
  const fs::path own = fx.dir / "own";
  fs::create_directories(own);
  St().UserDir = own;
  fs::create_directories(app / "Books" / "Nyms");
  fs::copy_file(fs::path(ZVL_SOURCE_DIR) / "data" / "Books" / "Default.TBK",
                app / "Books" / "Default.TBK");
  fs::copy_file(fs::path(ZVL_SOURCE_DIR) / "data" / "Books" / "Nyms" / "Default.NBK",
                app / "Books" / "Nyms" / "Default.NBK");
  const std::string shipped = fx.dir.Read("prog/Books/Nyms/Default.NBK");
  ASSERT_EQ(shipped.rfind("ZVL2_NYMBOOK\r\n", 0), 0u);
  Script(1, "", mb::No, "5", mb::Cancel);
  FirstActivation();
  EXPECT_EQ(fx.dir.Read("own/Books/Nyms/Default.NBK"), shipped);
  EXPECT_EQ(fs::status(own / "Books" / "Nyms" / "Default.NBK").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_TRUE(Private(own / "Books" / "Nyms"));
  EXPECT_EQ(fx.dir.Read("own/Books/Nyms/Default.TBK"), fx.dir.Read("prog/Books/Default.TBK"));

  fx.dir.Write("own/Books/Nyms/Default.NBK", "the user's own");
  St().main->Tag.clear();
  St().DataBrandNew = true;
  Script(1, "", mb::No, "5", mb::Cancel);
  FirstActivation();
  EXPECT_EQ(fx.dir.Read("own/Books/Nyms/Default.NBK"), "the user's own");
}

TEST_F(FirstRunTest, TheNymTemplateIsCopiedIntoAnExistingNymsFolder) {
  fx.dir.Write("prog/Books/Default.TBK", "template");
  fs::create_directories(app / "Books" / "Nyms");
  Script(1, "", mb::No, "5", mb::Cancel);
  FirstActivation();
  EXPECT_EQ(fx.dir.Read("prog/Books/Nyms/Default.TBK"), "template");
}

TEST_F(FirstRunTest, ANormalStartAsksNothingAndChecksWithoutSaving) {
  St().DataBrandNew = false;
  FirstActivation();
  EXPECT_TRUE(fx.ui.asked.empty());
  EXPECT_EQ(checks, (std::vector<std::tuple<std::string, bool, bool>>{{"", true, false}}));
  EXPECT_FALSE(fs::exists(data / kProgramDataFileName));
  EXPECT_EQ(St().main->Tag, "Loaded");
  EXPECT_EQ(St().JobRequested[2], 1);
  EXPECT_TRUE(St().main->tmrSession.Enabled());
  EXPECT_EQ(web.tmrLoad.Tag, "");  // no manual
  // A later activation does nothing.
  FirstActivation();
  EXPECT_EQ(checks.size(), 1u);
}

}  // namespace
}  // namespace zvl
