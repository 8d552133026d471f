// CheckSettings per section against prepared settings: defaults, folders, the warning box,
// the save, the commands each open window receives, and the busy mark on every way out.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "core/config_file.h"
#include "core/main_window.h"
#include "core/program_data.h"
#include "core/state.h"
#include "core/util.h"
#include "core/window_commands.h"
#include "core/window_menus.h"
#include "pgp/settings_check.h"
#include "pgp/settings_defaults.h"
#include "platform/timer.h"
#include "support/fake_main_window_view.h"
#include "support/fake_pgp_program_runner.h"
#include "support/fake_program_windows.h"
#include "support/fake_stats_browser.h"
#include "support/lang_markers.h"
#include "test_spgp_keys.h"

namespace zvl {
namespace {

namespace fs = std::filesystem;

using test::T;

// Keeps an environment variable for the test and puts it back afterwards.
class EnvGuard {
 public:
  // A null result means that the variable is not set, which differs from an empty value; had_
  // keeps the two apart. The value is copied because a later setenv may change the memory getenv
  // returned.
  explicit EnvGuard(const char* name) : name_(name) {
    const char* v = std::getenv(name);
    had_ = v != nullptr;
    if (had_) old_ = v;
  }
  // A variable that was not set before is removed again, not left behind as an empty one.
  ~EnvGuard() {
    if (had_)
      ::setenv(name_, old_.c_str(), 1);
    else
      ::unsetenv(name_);
  }
  void Set(const std::string& value) const { ::setenv(name_, value.c_str(), 1); }
  void Unset() const { ::unsetenv(name_); }

 private:
  // Only the pointer is kept, so the name must outlive the guard; the guards here are given string
  // literals.
  const char* name_;
  bool had_ = false;
  std::string old_;
};

// The state is filled so that a check has little to complain about; each test then spoils the
// settings it is about, calls CheckSettings and looks at the corrected values, the saved file and
// the warning box. The second argument of CheckSettings keeps the run from saving.
class SettingsCheck : public ::testing::Test {
 protected:
  test::StateFixture fx;
  // Members are built before SetUp runs, so the guards hold the user's own values before anything
  // is unset or replaced.
  EnvGuard pgpPath{"PGPPATH"}, path{"PATH"}, mixPath{"MIXPATH"};

  void SetUp() override {
    // Every program text becomes a marker made from its number, so a test can name the exact
    // warning it expects without knowing its wording.
    for (int n = 0; n < 1000; ++n) St().LangText[n] = T(n);
    pgpPath.Unset();
    mixPath.Unset();
    auto& g = St().Cnf[CnfSec::Global];
    g[0] = (fx.dir / "work").string();
    g[1] = (fx.dir / "queue").string();
    g[3] = "0";  // the PGP 2.6 program
    St().Cnf[CnfSec::Stats][CnfStats::CacheFolder] = (fx.dir / "cache").string();
    St().Cnf[CnfSec::Stats][CnfStats::RefreshHours] = "6";
    St().Cnf[CnfSec::Retrieval][CnfRetrieval::MailFolder] = (fx.dir / "mail").string();
    St().Cnf[CnfSec::Retrieval][CnfRetrieval::BooksFolder] = (fx.dir / "books").string();
    // One template is in place, so that the "Ret" check finds one unless a test takes it away.
    fx.dir.Write("books/Reply.TBK", "x");
  }

  // The warning box the run showed, or "" when none.
  std::string Box() const {
    // Boxes are told apart by their title, and the first match wins. A test that runs several
    // checks therefore clears fx.ui.asked between them.
    for (const auto& a : fx.ui.asked)
      if (a.kind == "MsgBox" && a.title == T(101)) return a.text;
    return "";
  }
  // Builds the whole expected box: heading, colon, an empty line, then the warning lines, each
  // with its own line end. Comparing it whole also catches a warning too many.
  static std::string BoxOf(const std::string& lines) { return T(59) + ":\r\n\r\n" + lines; }
  bool Saved() const { return fs::exists(fx.dir / kConfigFileName); }
};

TEST_F(SettingsCheck, EverySectionCompletesTheGlobalDefaults) {
  auto& g = St().Cnf[CnfSec::Global];
  // A value of blanks alone counts as empty and gets the default, here and for g[2].
  g[0] = "  ";
  g[1] = "";
  g[2] = "   ";
  g[3] = "1";
  g[4] = "2";
  EXPECT_TRUE(CheckSettings("Books", false, false));
  EXPECT_EQ(g[0], (fx.dir / "TMP").string()) << "a folder of the user's own in the data folder";
  EXPECT_EQ(g[1], (fx.dir / "Queue").string());
  EXPECT_EQ(g[2], "zapfile /9");
  const auto& P = St().PData;
  // The program data keep copies of some global settings: entries 10 to 13 follow g[0], g[2], g[3]
  // and g[4]. The copies must carry the completed values, not the blanks given above.
  EXPECT_EQ(P[10], g[0]);
  EXPECT_EQ(P[11], "zapfile /9");
  EXPECT_EQ(P[12], "1");
  EXPECT_EQ(P[13], "2");
  EXPECT_FALSE(fs::exists(fx.dir / "TMP")) << "\"Books\" makes no folders";
  EXPECT_TRUE(Saved());
  EXPECT_EQ(Box(), "");
}

TEST_F(SettingsCheck, GlobalMakesTheWorkAndQueueFoldersPrivately) {
  St().Cnf[CnfSec::Global][CnfGlobal::WorkFolder] = "";
  // The slash at the end is taken off in the stored setting as well, as the comparison below
  // shows.
  St().Cnf[CnfSec::Global][CnfGlobal::QueueFolder] = (fx.dir / "queue/").string();
  CheckSettings("Global", true, false);
  struct stat st {};
  ASSERT_EQ(::stat((fx.dir / "TMP").c_str(), &st), 0);
  // The mask drops the file type bits and leaves the permissions: 0700 lets only the owner read,
  // write or enter the folder.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_TRUE(fs::is_directory(fx.dir / "queue"));
  EXPECT_EQ(St().Cnf[CnfSec::Global][CnfGlobal::QueueFolder], (fx.dir / "queue").string());
  EXPECT_FALSE(Saved()) << "noSave";
  // The box is searched for single lines and not compared whole, because with back end "0" and
  // PGPPATH unset the check has other warnings to give.
  EXPECT_EQ(Box().find(T(36)), std::string::npos) << "an ordinary path is not too long";
  EXPECT_EQ(Box().find(T(35)), std::string::npos);
}

// The limit follows PATH_MAX: a path 5 characters short of it leaves no room for a file name,
// while 200 characters do. The exact boundary is not pinned down here.
TEST(WorkFolderLength, OnlyAPathWithoutRoomForATemporaryNameIsTooLong) {
  EXPECT_FALSE(WorkFolderTooLong("/home/someone/.config/Zorvel/TMP"));
  EXPECT_FALSE(WorkFolderTooLong(std::string(200, 'a')));
  EXPECT_TRUE(WorkFolderTooLong(std::string(PATH_MAX - 5, 'a')));
}

TEST_F(SettingsCheck, PgpProgramChecks) {
  fx.dir.Write("pgp/config.txt", "Armorlines = 0\r\nEncryptToSelf = OFF\r\n");
  const std::string folder = (fx.dir / "pgp").string();
  const std::string broken = "$remailer{\"nobrackets\"} = \"none cpunk pgp\";";
  // The entry lacks the angle brackets around its address. Its warning serves as a sign that the
  // run got as far as the key check.
  St().RString[0] = broken;  // the remailer key check reports it when it runs
  const std::string keyCheckLine = T(37) + ":\r\n      " + broken + "\r\n";
  // A runner that answers false to every call, so that the test depends on no installed PGP
  // program.
  test::FakePgpProgramRunner failing(
      [](char, const std::string&, const std::string&) { return false; });
  St().pgp.programRunner = &failing;
  // Each row gives PGPPATH, PATH and the exact warning lines. Folders are compared as whole
  // entries of PATH, ignoring case and a slash at the end: the lower-case folder matches, while
  // the folder's "/sub" does not. Only the matching row reaches the key check; the others stop at
  // their path warnings.
  struct Case {
    const char* name;
    std::string pgpPath, searchPath;
    std::string lines;
  } cases[] = {
      {"PGPPATH not set", "", "/usr/bin", T(39) + "  " + T(41) + "\r\n"},
      {"in the search path with a trailing slash, other case", folder + "/",
       "/usr/bin:" + Lower(folder) + "/", keyCheckLine},
      {"not in the search path", folder, "/usr/bin:" + folder + "/sub",
       T(40) + "  " + T(41) + "\r\n"},
      {"no configuration file", (fx.dir / "none").string(), "/usr/bin",
       T(42) + ": " + (fx.dir / "none").string() + "/config.txt\r\n" + T(40) + "  " + T(41) +
           "\r\n"},
  };
  for (const auto& c : cases) {
    // Box returns the first matching box, so the one from the row before has to go.
    fx.ui.asked.clear();
    if (c.pgpPath.empty())
      pgpPath.Unset();
    else
      pgpPath.Set(c.pgpPath);
    path.Set(c.searchPath);
    // False in every row, the second included: there the paths are right, but the broken remailer
    // entry is still a warning.
    EXPECT_FALSE(CheckSettings("Global", true, false)) << c.name;
    EXPECT_EQ(Box(), BoxOf(c.lines)) << c.name;
  }
}

TEST_F(SettingsCheck, MixPathReplacesTheConfigurationFolder) {
  // The rows show when MIXPATH counts. Without a program folder, or with MIXPATH empty, the
  // setting stays. If MIXPATH names the program folder itself, compared without regard to case, an
  // empty setting may stay empty, but an old one such as "/old" is still replaced.
  struct Case {
    const char* name;
    const char* program;
    const char* config;
    const char* mixPath;
    const char* result;
  } cases[] = {
      {"MIXPATH names the program folder", "/opt/mix", "", "/OPT/MIX", ""},
      {"MIXPATH replaces an old folder", "/opt/mix", "/old", "/OPT/MIX", "/OPT/MIX"},
      {"MIXPATH replaces an empty one", "/opt/mix", "", "/srv/mixconf", "/srv/mixconf"},
      {"no Mixmaster", "", "/old", "/opt/mix", "/old"},
      {"no MIXPATH", "/opt/mix", "/old", "", "/old"},
  };
  for (const auto& c : cases) {
    St().Cnf[CnfSec::Remailers][CnfRemailers::MixFolder] = c.program;
    St().Cnf[CnfSec::Remailers][CnfRemailers::MixDataFolder] = c.config;
    // The value is passed in directly, so this test does not touch the environment.
    ApplyMixPath(c.mixPath);
    EXPECT_EQ(St().Cnf[CnfSec::Remailers][CnfRemailers::MixDataFolder], c.result) << c.name;
  }
}

TEST_F(SettingsCheck, RemailersNormalisesTheAutomaticHopNumbersAndMixmasterNames) {
  auto& r = St().Cnf[CnfSec::Remailers];
  // Entry 10 loses its sign but keeps its fraction: "-98.5" becomes "98.5". Entry 12 is made a
  // whole number.
  r[10] = "-98.5";
  r[12] = "2.7";
  // Text that is no number becomes "0", as the check of entry 17 shows.
  r[17] = "abc";
  r[15] = "";
  // Blanks around the folder and the slash at its end are both removed, giving "/x/conf".
  r[19] = " /x/conf/ ";
  CheckSettings("Remailers", true, false);
  EXPECT_EQ(r[10], "98.5");
  EXPECT_EQ(r[12], "2");
  EXPECT_EQ(r[17], "0");
  EXPECT_EQ(r[19], "/x/conf");
  // The three Mixmaster file names were left unset and get their default names.
  EXPECT_EQ(r[20], "type2.lis");
  EXPECT_EQ(r[21], "pubring.mix");
  EXPECT_EQ(r[22], "mixmaste.htm");
  // The order of the steps matters here: rounding down gives -3 and dropping the sign gives 3.
  // Dropping the sign first would have given 2, as for 2.7 above.
  r[12] = "-2.5";
  CheckSettings("Remailers", true, false);
  EXPECT_EQ(r[12], "3");
  r[12] = "-2.5";
  CheckSettings("Global", true, false);
  EXPECT_EQ(r[12], "-2.5") << "only \"Remailers\" and all sections normalise it";
}

TEST_F(SettingsCheck, StatsChecksTheCacheFolderAndInterval) {
  // The two folders differ only in case and still count as the same one, which is what the T(366)
  // line reports.
  St().Cnf[CnfSec::Stats][CnfStats::CacheFolder] = (fx.dir / "WORK").string();
  St().Cnf[CnfSec::Global][CnfGlobal::WorkFolder] = (fx.dir / "work").string();
  // Half an hour is below the shortest interval and is raised to one hour. It brings no line of
  // its own: the box holds only the folder warning.
  St().Cnf[CnfSec::Stats][CnfStats::RefreshHours] = "0.5";
  EXPECT_FALSE(CheckSettings("Stats", false, false));
  EXPECT_EQ(Box(), BoxOf(T(366) + "\r\n"));
  EXPECT_EQ(fx.ui.asked.back().style, mb::OKOnly | mb::Exclamation);
  EXPECT_EQ(St().Cnf[CnfSec::Stats][CnfStats::RefreshHours], "1");
  EXPECT_TRUE(Saved()) << "saved before the box";
  // The second half puts both settings right and shows that a valid interval of one hour is left
  // alone.
  St().Cnf[CnfSec::Stats][CnfStats::RefreshHours] = "1";
  St().Cnf[CnfSec::Stats][CnfStats::CacheFolder] = (fx.dir / "cache").string();
  fx.ui.asked.clear();
  EXPECT_TRUE(CheckSettings("Stats", false, false));
  EXPECT_EQ(St().Cnf[CnfSec::Stats][CnfStats::RefreshHours], "1");
  EXPECT_TRUE(fs::is_directory(fx.dir / "cache"));
}

TEST_F(SettingsCheck, RetMakesTheMailFoldersAndLooksForTemplates) {
  // A template whose extension is written in small letters must be found too, on a file system
  // that tells the cases apart.
  fs::rename(fx.dir / "books/Reply.TBK", fx.dir / "books/reply.tbk");
  EXPECT_TRUE(CheckSettings("Ret", false, false)) << "a template's extension in any case counts";
  EXPECT_TRUE(fs::is_directory(fx.dir / "mail/Inbox"));

  fs::remove(fx.dir / "books/reply.tbk");
  St().Cnf[CnfSec::Retrieval][CnfRetrieval::MailFolder] = "";
  EXPECT_FALSE(CheckSettings("Ret", false, false));
  // Both faults are gathered into one box, one line for each, instead of the check stopping at the
  // first.
  EXPECT_EQ(Box(), BoxOf(T(472) + "\r\n" + T(473) + "\r\n"))
      << "an empty mail folder is no folder, never the file system's root";
}

// The open windows and what reaches each inbox.
class WindowCommands : public SettingsCheck {
 protected:
  // The fixture owns the inboxes; the program state holds plain pointers to them, which TearDown
  // clears before they are destroyed.
  std::unique_ptr<DocumentInbox> book, nymBook;
  std::unique_ptr<test::FakeStatsBrowser> web;
  test::FakeProgramWindows windows;
  test::FakeMainWindowView view;

  void SetUp() override {
    SettingsCheck::SetUp();
    pgpPath.Set((fx.dir / "pgp").string());  // no configuration file: no question asked
    // The last argument repeats the slot the inbox is entered in below: 2 among the books, 7 among
    // the nym books.
    book = std::make_unique<DocumentInbox>(&fx.clock, 0, 2);
    nymBook = std::make_unique<DocumentInbox>(&fx.clock, 1, 7);
    St().BookWindows[2] = book.get();
    St().BookPaths[2] = "a.BK";
    St().NymBookWindows[7] = nymBook.get();
    St().NymBookPaths[7] = "n.NBK";
    web = std::make_unique<test::FakeStatsBrowser>(&fx.clock);
    St().statsBrowser = web.get();
    St().Windows = &windows;
    St().mainView = &view;
    LoadMainWindowModel();
    St().Cnf[CnfSec::Global][CnfGlobal::FontStep] = "4";
  }
  // The window tables are emptied while the inboxes still exist, so that the state is not left
  // with pointers to destroyed windows.
  void TearDown() override {
    St().BookWindows = {};
    St().NymBookWindows = {};
    web.reset();
    St().Windows = nullptr;
  }
  // Plays the part of windows that have read their commands. Without it a letter from the check
  // before would still be in a Tag and be taken for a new one.
  void Take() {
    book->tmrReload.Tag.clear();
    nymBook->tmrReload.Tag.clear();
    web->tmrLoad.Tag.clear();
    // The browser's timer is stopped as well, so that finding it enabled later proves a new
    // request.
    web->tmrLoad.SetEnabled(false);
  }
};

TEST_F(WindowCommands, EachSectionSendsItsLetters) {
  // Each row names a section and the letters both kinds of book window must receive. A check of
  // all sections sends the single letter "X" and not the letters of the sections joined together.
  struct Case {
    const char* section;
    const char* letters;
  } cases[] = {{"", "X"},          {"Global", "RKF"}, {"Remailers", "R"}, {"Send", "P"},
               {"Retrieval", "P"}, {"News", "P"},     {"Addresses", "A"}, {"Books", "HR"},
               {"Stats", ""},      {"Ret", ""},       {"Nyms", ""},       {"Fonts", ""}};
  for (const auto& c : cases) {
    Take();
    CheckSettings(c.section, true, false);
    EXPECT_EQ(book->tmrReload.Tag, c.letters) << c.section;
    EXPECT_EQ(nymBook->tmrReload.Tag, c.letters) << c.section;
    EXPECT_TRUE(book->tmrReload.Enabled())
        << "even an empty command wakes the inbox: " << c.section;
  }
  // SetUp stored the font step "4", which the main window turns into size 12.
  EXPECT_EQ(St().main->fontSize, 12) << "\"Global\" refreshes the main window's fonts";
}

TEST_F(WindowCommands, TheBrowserReloadsAfterStatsOrAFullCheckWhileLoaded) {
  CheckSettings("Stats", true, false);
  EXPECT_EQ(web->tmrLoad.Tag, "") << "not loaded";
  // The request depends on this flag: the same "Stats" check left the Tag empty just before.
  St().WebWindowLoaded = true;
  for (const char* section : {"Stats", ""}) {
    Take();
    CheckSettings(section, true, false);
    EXPECT_EQ(web->tmrLoad.Tag, kReloadRequest) << section;
    EXPECT_TRUE(web->tmrLoad.Enabled()) << section;
  }
  Take();
  // Another section leaves the browser alone even while it is loaded.
  CheckSettings("Global", true, false);
  EXPECT_EQ(web->tmrLoad.Tag, "");
}

TEST_F(WindowCommands, TheViewerAppliesTheRetrievalSettingsWhileLoaded) {
  Timer tmrUpdate(&fx.clock);
  tmrUpdate.SetInterval(300);
  // The state borrows a timer that is local to this test, so the pointer is taken back at the end.
  St().mailstore.tmrUpdate = &tmrUpdate;
  CheckSettings("Ret", true, false);
  EXPECT_EQ(tmrUpdate.Tag, "") << "not loaded";
  St().ViewerLoaded = true;
  // Only "Ret" concerns the viewer. "Retrieval" is a different section, which writes to the book
  // windows, and even a check of all sections sends the viewer nothing.
  for (const char* section : {"", "Retrieval", "Stats"}) {
    CheckSettings(section, true, false);
    EXPECT_EQ(tmrUpdate.Tag, "") << section;
  }
  CheckSettings("Ret", true, false);
  EXPECT_EQ(tmrUpdate.Tag, "R");
  EXPECT_TRUE(tmrUpdate.Enabled());
  St().mailstore.tmrUpdate = nullptr;
}

TEST_F(WindowCommands, TheHourglassShowsWhileTheCheckRuns) {
  CheckSettings("Books", true, false);
  // The whole history is compared: the mark goes on once and off once, with no flicker between.
  EXPECT_EQ(view.busy, (std::vector<bool>{true, false}));
  EXPECT_FALSE(St().SettingsCheckRunning);
}

TEST_F(WindowCommands, TheCoreReachesTheCheckThroughItsHook) {
  // The core calls the check through a hook, which has to be installed before RunCheckSettings can
  // reach it.
  InstallCheckSettings();
  EXPECT_TRUE(RunCheckSettings("Addresses", true, false));
  EXPECT_EQ(book->tmrReload.Tag, "A");
}

// A box that fails as it is shown, and notes whether the check was marked running then.
struct FailingCheckUi : test::ScriptedUi {
  bool failTimed = false, failMsg = false;
  bool sawRunning = false;
  TimedBoxAnswer TimedMsgBox(const TimedBoxRequest& r) override {
    // Noted before the throw, so the test learns the state of the flag even when the box fails.
    sawRunning = St().SettingsCheckRunning;
    if (failTimed) throw std::runtime_error("the box broke");
    return ScriptedUi::TimedMsgBox(r);
  }
  int MsgBox(const std::string& text, int style, const std::string& title) override {
    if (failMsg) throw std::runtime_error("the warning box broke");
    return ScriptedUi::MsgBox(text, style, title);
  }
};

TEST_F(SettingsCheck, AFailureInsideASubCheckLeavesNoSectionBusy) {
  FailingCheckUi ui;
  ui.failTimed = true;
  // From here both the failing question and the final warning box go to this Ui.
  St().ui = &ui;
  // A Mixmaster set-up whose key is missing: its box fails.
  fx.dir.Write("Mix/mixmaste", "#!/bin/sh\n");
  fx.dir.Write("Mix/mixrand.bin", "seed");
  // The list names a remailer with key BBBB while the key file below stays empty, so the check has
  // to ask about a missing key.
  fx.dir.Write("Mix/type2.lis", "beta beta@x.org BBBB\r\n");
  fx.dir.Write("Mix/pubring.mix", "");
  St().Cnf[CnfSec::Remailers][CnfRemailers::MixFolder] = (fx.dir / "Mix").string();
  EXPECT_FALSE(CheckSettings("Remailers", false, false));
  EXPECT_TRUE(ui.sawRunning);
  EXPECT_FALSE(St().SettingsCheckRunning);
  ASSERT_FALSE(ui.asked.empty());
  // The exception of the sub-check ends as a line in the normal warning box, its text behind T(0),
  // so the user still learns of it.
  EXPECT_NE(ui.asked.back().text.find(T(0) + " the box broke\r\n"), std::string::npos);
  EXPECT_TRUE(Saved()) << "the run went on to the save";

  // Now the warning box itself throws as well. No exception may reach the caller, the answer is
  // False, and the running flag must be off again.
  ui.failMsg = true;  // and a failure outside the sub-checks
  EXPECT_FALSE(CheckSettings("Remailers", true, false));
  EXPECT_FALSE(St().SettingsCheckRunning);
}

// A check of all sections fails when the user left a remailer key missing; a check of
// "Remailers" with the same answers passes.
TEST_F(SettingsCheck, AFullCheckFailsOnAKeyTheUserLeftMissing) {
  // Called for its effect; the returned keys are not used here.
  test::Keys();
  St().Cnf[CnfSec::Global][CnfGlobal::PgpBackEnd] = "1";  // the PGP library
  // The entry is well formed this time, so it brings no warning line, but no key on the ring has
  // this address and the check asks about it.
  St().RString[0] = "$remailer{\"beta\"} = \"<missing@x.org> cpunk pgp\";";
  EXPECT_TRUE(CheckSettings("Remailers", true, false));
  EXPECT_EQ(fx.ui.Count("TimedMsgBox"), 1);
  EXPECT_EQ(Box(), "");
  EXPECT_FALSE(CheckSettings("", true, false));
  // The count runs on from the first check, so 2 means that the second one asked once more.
  EXPECT_EQ(fx.ui.Count("TimedMsgBox"), 2);
  EXPECT_EQ(Box(), "") << "no warning line, yet the answer is False";
}

}  // namespace
}  // namespace zvl
