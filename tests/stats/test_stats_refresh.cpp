/*
 * Runs whole statistics refreshes against local files and small local servers, with recording
 * doubles in place of the page writer, list writer, key jobs and dialer. A test puts source
 * addresses into the settings, queues answers for the timed boxes, calls Refresh, and then checks
 * the tables, the log and the recorded calls. RemStats, RString and the BrokenChains text are the
 * tables at stake: FillTables gives them old content, KeepTables copies it, and SameTables
 * compares, in that order. The last test covers MoveSourceToEnd by itself.
 */
#include <gtest/gtest.h>

#include <QSslCertificate>
#include <QTimer>
#include <filesystem>
#include <stdexcept>

#include "core/main_window.h"
#include "core/state.h"
#include "core/util.h"
#include "core/window_commands.h"
#include "fetch_fixture.h"
#include "stats/browser_rules.h"
#include "stats/stats_refresh.h"
#include "stats_pages.h"
#include "support/fake_connection.h"

namespace zvl {
namespace {

using test::FetchFixture;
using test::TestServer;

using test::Click;

// Records each call as a short text so that order and arguments can be compared as one list:
// "sources1:2" means kind 1 with two sources. The last entry tells a finished run, "end", from a
// broken one, "abandon".
struct RecordingPage : StatsPageWriter {
  std::vector<std::string> calls;
  void WriteHead() override { calls.push_back("head"); }
  void WriteSourceList(int kind, const std::vector<std::string>& s) override {
    calls.push_back("sources" + std::to_string(kind) + ":" + std::to_string(s.size()));
  }
  void MakeRawCopy(int kind, const std::string& source, const std::string& file) override {
    calls.push_back("raw" + std::to_string(kind) + ":" + source);
    // The fetched copy must still be there at this moment, since the work folder is emptied by the
    // end of the run.
    EXPECT_TRUE(std::filesystem::exists(file));
  }
  void WriteEnd() override { calls.push_back("end"); }
  void Abandon() noexcept override { calls.push_back("abandon"); }
};

struct RecordingMixList : MixStatsListWriter {
  int written = 0;
  std::string Write(const std::string&, const PageScan&) override {
    // The comma operator counts the call and then yields the empty string as the result.
    return ++written, std::string();
  }
};

struct RecordingJobs : StatsJobs {
  std::vector<int> keys;
  void RefreshStats() override {}
  void UpdateKeys(int index) override { keys.push_back(index); }
};

struct RecordingDialer : ConnectionDialer {
  int dialled = 0;
  // Only requests to dial add to the count; a hang-up adds zero.
  void DialOrHangUp(bool dial) override { dialled += dial; }
};

// A Ui that breaks down at its n-th timed box, as an unexpected failure would.
struct FailingUi : test::ScriptedUi {
  int failAt = 1;
  TimedBoxAnswer TimedMsgBox(const TimedBoxRequest& r) override {
    // The count drops before the test, so 1 fails at the first box and 2 lets one box pass.
    // Starting from 0 it goes negative and the failure does not come.
    if (--failAt == 0) throw std::runtime_error("injected failure");
    return ScriptedUi::TimedMsgBox(r);
  }
};

class RefreshFixture : public testing::Test {
 protected:
  RefreshFixture() {
    auto& st = St();
    // Each text is the letter L and its own number, so a test can recognise a message in a box or
    // log without depending on its wording.
    for (int n : {4,   26,  292, 294, 355, 369, 371, 372, 373, 374, 375, 376,
                  377, 378, 379, 380, 397, 417, 418, 430, 536, 572, 930})
      st.LangText[n] = "L" + std::to_string(n);
    st.Cnf[CnfSec::Stats][CnfStats::RefreshCapabilities] = "1";
    st.Cnf[CnfSec::Global][CnfGlobal::WorkFolder] =
        st.PData[PD::WorkFolder];  // the work folder survives the save of the program data
    st.KeepDate[17] = SafeNow();
    // Refresh passes only the engine, web and surface, so the doubles have to be reachable through
    // the state before a run starts.
    st.stats.pageWriter = &page;
    st.stats.mixListWriter = &mixList;
    st.stats.jobs = &jobs;
    st.stats.dialer = &dialer;
    LoadMainWindowModel();
    f.surface.interactive = true;
  }
  // Each run gets a new StatsRefresh, but the engine, web and surface are shared, so whatever they
  // hold carries over between the runs of one test.
  void Refresh() { StatsRefresh(f.engine, f.web, f.surface).Run(); }
  // Returns the path for use as a source address. A second call with the same name and text gives
  // the same path, which lets a test repeat the call in its expectations.
  std::string Local(const std::string& name, const std::string& text) {
    return f.fx.dir.Write("pages/" + name, text).string();
  }
  // Tables as they stood before the refresh, with something in every one of
  // them.
  void FillTables() {
    auto& st = St();
    st.RemStats[0][0] = "old date";
    st.RemStats[0][1] = "oldcpunk row";
    st.RemStats[1][1] = "oldmix row";
    st.RString[0] = "$remailer{\"alpha\"} = <alpha@old.example> \"cpunk\";";
    st.PData[PD::BrokenChains] = "old groups\r\n";
  }
  // Meaningful only after KeepTables, which takes the copies compared here.
  bool SameTables() const {
    const auto& st = St();
    return st.RemStats == remStats && st.RString == rString &&
           st.PData[PD::BrokenChains] == pdata42;
  }
  void KeepTables() {
    remStats = St().RemStats;
    rString = St().RString;
    pdata42 = St().PData[PD::BrokenChains];
  }
  std::string Log() const { return St().main->txtLog; }

  FetchFixture f;
  RecordingPage page;
  RecordingMixList mixList;
  RecordingJobs jobs;
  RecordingDialer dialer;
  decltype(State::RemStats) remStats;
  decltype(State::RString) rString;
  std::string pdata42;
};

// The statistics over HTTP (python's http.server) and finger (efingerd).
TEST_F(RefreshFixture, EndToEndOverHttpAndFinger) {
  auto& st = St();
  f.fx.dir.Write("www/cpunk.txt", test::OldCpunkPage());
  auto mixPage = f.fx.dir.Write("mixpage.txt", test::V2Page("Mixmaster"));
  // mixstats is not a local account, so efingerd answers through its nouser script, which prints
  // the statistics page.
  auto script = f.fx.dir.Write("finger/nouser", "#!/bin/sh\ncat '" + mixPage.string() + "'\n");
  auto list = f.fx.dir.Write("finger/list", "#!/bin/sh\necho list\n");
  // efingerd runs these files as programs, so they need execute permission.
  for (const auto& p : {script, list}) std::filesystem::permissions(p, std::filesystem::perms::all);
  TestServer http, finger;
  ASSERT_TRUE(http.StartHttp(f.fx.dir / "www")) << http.Log();
  ASSERT_TRUE(finger.StartFinger(f.fx.dir / "finger")) << finger.Log();
  f.finger.port = finger.port();
  std::string base = "http://127.0.0.1:" + std::to_string(http.port());
  st.Cnf[CnfSec::Stats][CnfStats::CpunkStatsPages] = base + "/cpunk.txt";
  // The first address answers with 404, so the table has to come from the second, the finger
  // source.
  st.Cnf[CnfSec::Stats][CnfStats::MixStatsPages] = base + "/missing.txt\r\nmixstats@127.0.0.1\r\n";
  st.Cnf[CnfSec::Remailers][CnfRemailers::MixFolder] = "/opt/mix";
  // Answers are used up in order, one for each timed box; a box with no answer left times out.
  f.fx.ui.timedAnswers = {Click(1), Click(1), Click(1), Click(1), Click(1)};
  Refresh();

  EXPECT_EQ(st.RemStats[0][1].substr(0, 13), "alpha        ");
  // The page lists two remailers, so the row after them must be empty.
  EXPECT_EQ(st.RemStats[0][3], "");
  EXPECT_EQ(st.RemStats[1][0], "Generated: Tue 02 Jan 2024");
  EXPECT_EQ(st.RemStats[1][2].substr(0, 32), "mixb         ????????????    :33");
  EXPECT_EQ(st.RString[1], "$remailer{\"beta\"} = <beta@rem.example> \"cpunk mix pgponly\";");
  EXPECT_EQ(st.PData[PD::BrokenChains].substr(0, 52),
            "Groups of remailers sharing a machine or operator:\r\n");
  EXPECT_NE(Log().find("CPunk L379\r\n"), std::string::npos);
  EXPECT_NE(Log().find("Mix L379  [L380]"), std::string::npos);
  EXPECT_NE(Log().find("L355 Mix L369\r\n      " + base + "/missing.txt\r\n      L354 (HTTP 404"),
            std::string::npos);
  // The source list counts both Mixmaster addresses, including the one that failed, but a raw copy
  // is made only of the source that delivered the table.
  EXPECT_EQ(page.calls,
            (std::vector<std::string>{"head", "sources0:1", "raw0:" + base + "/cpunk.txt",
                                      "sources1:2", "raw1:mixstats@127.0.0.1", "end"}));
  EXPECT_EQ(mixList.written, 1);
  EXPECT_EQ(jobs.keys, (std::vector<int>{0, 1}));  // alpha offers pgp, beta mix
  EXPECT_GT(st.KeepDate[3], 0);
  EXPECT_FALSE(st.StatsBusy);
  EXPECT_EQ(f.engine.history.HistoryPos, -1);
  EXPECT_TRUE(f.surface.interactive);
  EXPECT_TRUE(std::filesystem::is_empty(f.fx.dir / "work"));  // the run's copies are gone
  EXPECT_EQ(st.main->filRefresh, 1);                          // the explorer reads the new files
}

// A page vouches for a remailer's new address only when it came over HTTPS at every step: a
// plain HTTP source that redirects to HTTPS does not, and the address stays.
TEST_F(RefreshFixture, AddressChangesOnlyFromPagesProtectedAtEveryStep) {
  auto& st = St();
  st.PData[PD::PopUpCapabilityUpdate] = "False";  // no question: only a protected page counts
  f.fx.dir.Write("www/cpunk.txt", test::OldCpunkPage());
  ASSERT_TRUE(test::MakeTestCertificates(f.fx.dir.path()));
  auto cert = (f.fx.dir / "cert.pem").string();
  TestServer https, plain;
  ASSERT_TRUE(https.StartNginx(f.fx.dir / "www", "", cert, (f.fx.dir / "key.pem").string()))
      << https.Log();
  const std::string secure = "https://localhost:" + std::to_string(https.port()) + "/cpunk.txt";
  // Both cases end at the same page on the HTTPS server; only the first step differs, so any
  // difference in the result comes from the plain HTTP start.
  ASSERT_TRUE(
      plain.StartNginx(f.fx.dir / "www", "location = /up.txt { return 301 " + secure + "; }\n"))
      << plain.Log();
  // The test certificate is not one the system already trusts, so without this the HTTPS fetches
  // would fail.
  f.web.AddTrustedCertificates(QSslCertificate::fromPath(QString::fromStdString(cert)));
  struct Case {
    std::string source;
    bool changes;
  } cases[] = {{"http://127.0.0.1:" + std::to_string(plain.port()) + "/up.txt", false},
               {secure, true}};
  for (const Case& c : cases) {
    FillTables();
    st.Cnf[CnfSec::Stats][CnfStats::CpunkStatsPages] = c.source;
    Refresh();
    EXPECT_EQ(st.RemStats[0][1].substr(0, 5), "alpha") << c.source;  // the page was read
    EXPECT_EQ(st.RString[0].find("alpha@rem.example") != std::string::npos, c.changes)
        << c.source << ": " << st.RString[0];
  }
}

TEST_F(RefreshFixture, OnlySourceZeroFeedsCapabilitiesAndAnEmptyListIsLeftAlone) {
  auto& st = St();
  FillTables();
  KeepTables();
  // Source 0 is a missing file and the blank line is not counted, which is why the page records
  // two sources. The second source supplies the table, but the capability list and the groups stay
  // as they were.
  st.Cnf[CnfSec::Stats][CnfStats::CpunkStatsPages] =
      (f.fx.dir / "none.txt").string() + "\r\n\r\n" + Local("c.txt", test::OldCpunkPage());
  st.PData[PD::PopUpStatsRefresh] = "False";
  Refresh();
  EXPECT_EQ(st.RemStats[0][1].substr(0, 5), "alpha");
  // A kind without any source keeps its old table and gets no entry in the page calls either.
  EXPECT_EQ(st.RemStats[1], remStats[1]);  // no Mixmaster source
  EXPECT_EQ(st.RString, rString);
  EXPECT_EQ(st.PData[PD::BrokenChains], pdata42);
  EXPECT_NE(Log().find("CPunk L379  [L380]"), std::string::npos);
  EXPECT_EQ(page.calls,
            (std::vector<std::string>{"head", "sources0:2",
                                      "raw0:" + Local("c.txt", test::OldCpunkPage()), "end"}));
  EXPECT_TRUE(jobs.keys.empty());
}

// Tables change only through a page fetched whole and read to its end.
TEST_F(RefreshFixture, AllOrNothing) {
  auto& st = St();
  TestServer cut, stall;
  ASSERT_TRUE(cut.StartRaw("cut")) << cut.Log();
  ASSERT_TRUE(stall.StartRaw("stall")) << stall.Log();
  const std::string good = Local("good.txt", test::OldCpunkPage());
  // One way for a run to go wrong. completes tells whether the run still reaches its normal end,
  // which it does when sources merely fail or are stopped; the tables must stay unchanged in every
  // case.
  struct Case {
    const char* name;
    std::string cpunk, mix;
    bool stop = false;
    int failAt = 0;
    bool completes = true;
  } cases[] = {
      {"EverySourceFails",
       Local("notable.txt", "<html>nothing</html>\n") + "\r\n" +
           Local("nolatenthist.txt", test::V2Page("Cypherpunk", "Lat-History")),
       Local("mixnotable.txt", "Stats-Version: 2\n")},
      {"PageCutShort", "http://127.0.0.1:" + std::to_string(cut.port()) + "/c.txt", ""},
      {"FetchStopped", "http://127.0.0.1:" + std::to_string(stall.port()) + "/c.txt",
       Local("mix.txt", test::V2Page("Mixmaster")), true},
      {"ErrorHalfWayThroughAPage", good, "", false, 2, false},
  };
  for (const Case& c : cases) {
    FillTables();
    KeepTables();
    // Reset so that a value above zero can only come from this run having completed.
    st.KeepDate[3] = 0;
    st.Cnf[CnfSec::Stats][CnfStats::CpunkStatsPages] = c.cpunk;
    st.Cnf[CnfSec::Stats][CnfStats::MixStatsPages] = c.mix;
    // The recorder is shared by all the cases, so calls of the previous one have to go before the
    // last entry is checked.
    page.calls.clear();
    FailingUi ui;
    ui.failAt = c.failAt;
    // ui lives only for this pass of the loop, so the state must point back to the fixture's Ui
    // before the pass ends.
    st.ui = &ui;
    // Refresh blocks here, so the stop has to come from a timer that fires while the fetch is
    // waiting on the event loop. The stalled server keeps the fetch open until then.
    if (c.stop) QTimer::singleShot(200, [&] { f.engine.Stop(); });

    Refresh();
    st.ui = &f.fx.ui;
    EXPECT_TRUE(SameTables()) << c.name;
    EXPECT_EQ(st.KeepDate[3] > 0, c.completes) << c.name;
    // With failAt at 2 the first box passes and the second throws in the middle of a good page.
    // The run must then abandon the page, leave the date at zero and keep the old tables.
    EXPECT_EQ(page.calls.back(), c.completes ? "end" : "abandon") << c.name;
    EXPECT_FALSE(st.StatsBusy) << c.name;
    if (c.stop) {  // the Mixmaster kind is skipped, the page still finished
      EXPECT_EQ(page.calls, (std::vector<std::string>{"head", "sources0:1", "end"}));
    }
  }
  // The exception does not leave Run; its text ends up in the error log.
  EXPECT_NE(st.ErrorLog.find("L371\r\n      injected failure"), std::string::npos);
  // The work folder is empty after the failed, stopped and broken runs too.
  EXPECT_TRUE(std::filesystem::is_empty(f.fx.dir / "work"));
}

TEST_F(RefreshFixture, ErrorNoticesMoveSourcesAndLandInTheErrorLog) {
  auto& st = St();
  auto missing = [&](const char* n) { return (f.fx.dir / n).string(); };
  st.Cnf[CnfSec::Stats][CnfStats::CpunkStatsPages] =
      missing("s0") + "\r\n" + missing("s1") + "\r\n" + missing("s2") + "\r\n";
  f.fx.ui.timedAnswers = {Click(1, 1), Click(1)};  // ticked; answered; the third times out
  Refresh();
  // Only the ticked box moves its source: s0 goes behind s2, while s1 was answered without a tick
  // and keeps its place.
  EXPECT_EQ(st.Cnf[CnfSec::Stats][CnfStats::CpunkStatsPages],
            missing("s1") + "\r\n" + missing("s2") + "\r\n" + missing("s0") + "\r\n");
  ASSERT_EQ(f.fx.ui.Count("TimedMsgBox"), 3);
  for (int i = 0; i < 3; ++i)  // still tried in the old order
    EXPECT_NE(f.fx.ui.asked[static_cast<std::size_t>(i)].text.find(
                  missing(("s" + std::to_string(i)).c_str())),
              std::string::npos);
  EXPECT_EQ(f.fx.ui.asked[0].timed.checkText, "L536");
  EXPECT_EQ(f.fx.ui.asked[0].title, "L4");
  EXPECT_TRUE(std::filesystem::exists(st.DataDir / "ZVLConf.DAT"));  // saved after the move
  // An error whose box was answered is not logged. Only s2, whose box timed out, reaches the error
  // log and turns on the error picture.
  EXPECT_EQ(st.ErrorLog.find(missing("s0")), std::string::npos);
  EXPECT_EQ(st.ErrorLog.find(missing("s1")), std::string::npos);
  EXPECT_NE(st.ErrorLog.find(missing("s2")), std::string::npos);
  EXPECT_TRUE(st.main->PictureErrorVisible);
}

TEST_F(RefreshFixture, SettingsCheckRunKeepsSettingsAndOffersNoKeys) {
  auto& st = St();
  st.SettingsCheckRunning = true;
  st.PData[PD::PopUpCapabilityUpdate] = "False";
  st.Cnf[CnfSec::Stats][CnfStats::CpunkStatsPages] =
      (f.fx.dir / "s0").string() + "\r\n" + Local("c.txt", test::OldCpunkPage());
  f.fx.ui.timedAnswers = {Click(1, 1)};
  Refresh();
  // The tick still moves s0 to the end of the setting in memory, but during a settings check
  // nothing is saved to disk.
  EXPECT_FALSE(std::filesystem::exists(st.DataDir / "ZVLConf.DAT"));
  EXPECT_EQ(st.Cnf[CnfSec::Stats][CnfStats::CpunkStatsPages].substr(
                st.Cnf[CnfSec::Stats][CnfStats::CpunkStatsPages].size() - 4),
            "s0\r\n");
  EXPECT_EQ(st.RemStats[0][1].substr(0, 5), "alpha");
  EXPECT_EQ(f.fx.ui.Count("TimedMsgBox"), 1);  // no key offer
  EXPECT_TRUE(jobs.keys.empty());
}

TEST_F(RefreshFixture, NoConnection) {
  auto& st = St();
  st.PData[PD::DialWhenNeeded] = "True";
  // Any value other than zero will do, so that the reset by the run can be seen.
  st.KeepDate[16] = 5;
  test::FakeConnection offline(false);
  st.pgp.connection = &offline;
  // A local file could be read without a connection, so the empty table at the end shows that the
  // run stopped before trying its sources.
  st.Cnf[CnfSec::Stats][CnfStats::CpunkStatsPages] = Local("c.txt", test::OldCpunkPage());
  Refresh();  // the question times out: Cancel
  EXPECT_EQ(dialer.dialled, 1);
  EXPECT_EQ(st.KeepDate[16], 0);
  ASSERT_EQ(f.fx.ui.Count("TimedMsgBox"), 1);
  EXPECT_EQ(f.fx.ui.asked[0].text, "L397");
  EXPECT_TRUE(page.calls.empty());
  EXPECT_EQ(st.RemStats[0][1], "");
}

// No statistics page is set for either kind (a new installation ships none): the refresh says
// where the addresses go, in a box and in the log, and touches nothing: no dialling, no page,
// no tables, no busy flag.
TEST_F(RefreshFixture, WithoutSourcesSaysWhereTheyGoAndFetchesNothing) {
  auto& st = St();
  // Dialling is turned on so that the zero count below proves the check for sources comes before
  // the dialer.
  st.PData[PD::DialWhenNeeded] = "True";
  st.Cnf[CnfSec::Stats][CnfStats::CpunkStatsPages] = "";
  // Lines that are empty or hold only blanks do not count as sources.
  st.Cnf[CnfSec::Stats][CnfStats::MixStatsPages] = "  \r\n\r\n";
  // An arbitrary mark: it must survive, because a run without sources does not count as a refresh.
  st.KeepDate[3] = 7;
  FillTables();
  KeepTables();
  Refresh();
  ASSERT_EQ(f.fx.ui.Count("TimedMsgBox"), 1);
  EXPECT_EQ(f.fx.ui.asked[0].text, "L930");
  EXPECT_NE(Log().find("L930"), std::string::npos);
  EXPECT_EQ(dialer.dialled, 0);
  EXPECT_TRUE(page.calls.empty());
  EXPECT_TRUE(SameTables());
  EXPECT_EQ(st.KeepDate[3], 7);
  EXPECT_FALSE(st.StatsBusy);
  EXPECT_FALSE(std::filesystem::exists(StatsPagePath()));
}

TEST(MoveSource, ToTheEndOfItsCell) {
  EXPECT_EQ(MoveSourceToEnd("a\r\nb\r\nc\r\n", "a"), "b\r\nc\r\na\r\n");
  // A moved last line gains the line end it lacked, so the result closes with CRLF even when the
  // order does not change.
  EXPECT_EQ(MoveSourceToEnd("a\r\nb", "b"), "a\r\nb\r\n");
  EXPECT_EQ(MoveSourceToEnd("a\r\nb", "a"), "b\r\na\r\n");
  EXPECT_EQ(MoveSourceToEnd("a\r\n", "a"), "a\r\n");
  // A source that is not in the list leaves the text as it is.
  EXPECT_EQ(MoveSourceToEnd("a\r\n", "z"), "a\r\n");
  // Whole lines only: not a longer address that begins with the source, not a line that
  // holds it.
  const std::string keys = "http://a.example/keys.asc";
  EXPECT_EQ(MoveSourceToEnd(keys + ".old\r\n" + keys + "\r\nz\r\n", keys),
            keys + ".old\r\nz\r\n" + keys + "\r\n");
  EXPECT_EQ(MoveSourceToEnd("x " + keys + " y\r\nz\r\n", keys), "x " + keys + " y\r\nz\r\n");
}

}  // namespace
}  // namespace zvl
