/*
 * Runs whole news profiles against a scripted server and checks the steps around the articles:
 * when a profile is due, how it connects and logs in, how groups are scanned, and how errors and
 * aborts end it. A test sets profile columns and server answers first, then runs, and judges by
 * the commands the server received and the lines logged. Most of the settings lie in the global
 * state behind St(), so each case that needs a fresh start builds its own fixture.
 */
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>

#include "core/util.h"
#include "news_fixture.h"
#include "platform/timer.h"
#include "scripted_server.h"
#include "support/fake_main_window_view.h"

namespace zvl {
namespace {

using test::NewsFixture;
using test::RunFixture;
using test::ScriptedServer;

// Forcing overrides both the interval and the manual setting, but not a disabled profile. The
// interval must be exceeded: 30 minutes exactly is not due, 30 minutes and one second is.
TEST(NewsRun, DueTest) {
  test::StateFixture fx;
  const int row = UserProfRow::NewsFirst;
  // Times are in days, so a minute is 1/1440.
  const double now = 46000.5, minute = 1.0 / 1440;
  struct Row {
    const char* name;
    const char* enabled;
    const char* automatic;
    double elapsedMinutes;
    bool forced, due;
  } rows[] = {
      {"ManualProfileNeverDue", "1", "0", 999, false, false},
      {"ForcedRunsWhateverTheInterval", "1", "0", 0, true, true},
      {"DisabledNeverRuns", "0", "1", 999, true, false},
      {"IntervalExactlyReachedIsNotDue", "1", "1", 30, false, false},
      {"IntervalPassedIsDue", "1", "1", 30.0 + 1.0 / 60, false, true},
  };
  for (const auto& r : rows) {
    auto& p = St().UserProf[row];
    p[NewsCol::Enabled] = r.enabled;
    p[NewsCol::Automatic] = r.automatic;
    p[NewsCol::Interval] = " 30";
    St().KeepDate[4 + row] = now - r.elapsedMinutes * minute;
    St().incoming.ForceNewsRetrieval = r.forced;
    EXPECT_EQ(NewsProfileDue(row, now), r.due) << r.name;
  }
}

TEST(NewsRun, ServerColumnGivesHostAndPort) {
  // A port that is absent, zero or not a number falls back to 119, and anything after a second
  // colon is ignored.
  for (auto [column, opened] : std::initializer_list<std::pair<const char*, const char*>>{
           {"news.x", "news.x:119"},
           {"news.x:0", "news.x:119"},
           {"news.x:abc", "news.x:119"},
           {"news.x:8119", "news.x:8119"},
           {"news.x:8119:9", "news.x:8119"}}) {
    RunFixture f;
    f.Col(NewsCol::Server) = column;
    f.Run();
    EXPECT_EQ(f.server.opened, opened) << column;
    EXPECT_TRUE(f.Logged("news1:0 L465 0 L452")) << column;
  }
}

TEST(NewsRun, ConnectionFailures) {
  {  // no event at all within three minutes
    RunFixture f;
    f.server.silent = true;
    // Ten minutes, well above the three-minute limit on connecting, so it is that limit and not
    // the client's own timeout that ends the run.
    f.control.timeoutMs = 10 * 60 * 1000;
    f.Run();
    EXPECT_TRUE(f.Logged("L290 news1 [news.x]\r\n      L457")) << St().ErrorLog;
    EXPECT_GT(f.Kept(), 0);
    EXPECT_FALSE(f.Logged("L465"));  // no summary line on this path
  }
  for (bool tls : {false, true}) {  // a refused login: the failure line without a second line
    RunFixture f;
    f.server.offersTls = tls;
    // The server refuses even MODE READER until a login, yet the client must still ask for the
    // capabilities before it sends the name.
    f.server.answers["MODE READER"] = "480 login first\r\n";
    f.server.answers["AUTHINFO USER u1"] = "381 and the password\r\n";
    f.server.answers["AUTHINFO PASS pw1"] = "481 refused\r\n";
    f.Col(NewsCol::UserName) = "u1";
    f.Col(NewsCol::Password) = "pw1";
    f.Run();
    EXPECT_TRUE(f.Logged("L290 news1 [news.x]"));
    // The same line followed by a line break would mean that a detail line came after it.
    EXPECT_FALSE(f.Logged("L290 news1 [news.x]\r\n"));
    EXPECT_FALSE(f.Logged("pw1"));
    EXPECT_GT(f.Kept(), 0);
    // The login goes out only after the capabilities showed no TLS, or inside TLS.
    std::vector<std::string> plain = {"MODE READER", "CAPABILITIES"};
    if (tls)
      plain.push_back("STARTTLS");
    else
      plain.insert(plain.end(), {"AUTHINFO USER u1", "AUTHINFO PASS pw1"});
    // The whole list is compared, so a login command sent in the clear before STARTTLS would fail
    // the test.
    EXPECT_EQ(f.server.plainCommands, plain) << tls;
    // A refused password is not tried again, with or without TLS.
    EXPECT_EQ(f.server.Count("AUTHINFO PASS pw1"), 1) << tls;
  }
}

TEST(NewsRun, GroupsAndHeaderScan) {
  RunFixture f;
  std::string list;
  for (int i = 0; i < 250; ++i) list += "g" + std::to_string(i) + "\r\n";
  f.Col(NewsCol::Newsgroups) = list;
  // Only the first group exists. The others fail one by one and are logged, as g1 is, without
  // ending the scan.
  f.server.groups["g0"] = "5 9";
  // Numbers 5 to 9 are asked for but only 5 and 7 are there. The save list matches "hello", so
  // article 5 alone is handed on for download.
  f.server.answers["XHDR Subject 5-9"] = "221 s\r\n5 hello\r\n7 other\r\n.\r\n";
  f.server.answers["XHDR Lines 5-9"] = "221 l\r\n5 3\r\n7 3\r\n.\r\n";
  f.Col(NewsCol::SaveList) = "hello";
  f.Run();
  EXPECT_EQ(f.server.Count("GROUP "), 201);   // only the first 201 groups
  EXPECT_EQ(f.server.Count("XHDR From"), 0);  // no list names From
  ASSERT_EQ(f.seams.downloads.size(), 1u);
  EXPECT_EQ(f.seams.downloads[0].second, "5");
  EXPECT_TRUE(f.Logged("news1: L460: g1"));
}

class KnownPosition : public test::RecordingSeams {
 public:
  std::int64_t LookUpGroupPosition(const NewsProfile&, const std::string&, std::int64_t) override {
    return 10;  // the group's last article was retrieved before
  }
};

// The lookup gives 10 as the first new article while the group ends at 9, so the range is empty.
TEST(NewsRun, NothingNewMeansNoHeaderRequest) {
  RunFixture f;
  KnownPosition seams;
  f.Col(NewsCol::Newsgroups) = "g";
  f.server.groups["g"] = "1 9";
  GetNewsLoad(f.window, seams);
  EXPECT_EQ(f.server.Count("XHDR"), 0);
  EXPECT_TRUE(seams.downloads.empty());
}

// The bad pattern in the save list only shows when a subject is matched against it. The error then
// ends the whole profile, so group h is never selected, but the summary line is still written.
TEST(NewsRun, UnclosedBracketEndsTheProfileThroughTheErrorExit) {
  RunFixture f;
  f.Col(NewsCol::Newsgroups) = "g\r\nh";
  f.server.groups["g"] = "1 1";
  f.server.groups["h"] = "1 1";
  f.server.answers["XHDR Subject 1-1"] = "221 s\r\n1 x\r\n.\r\n";
  f.server.answers["XHDR Lines 1-1"] = "221 l\r\n.\r\n";
  f.Col(NewsCol::SaveList) = "[abc";
  f.Run();
  EXPECT_TRUE(f.Logged("L459 news1\r\n      ")) << St().ErrorLog;
  EXPECT_EQ(f.server.Count("GROUP h"), 0);
  EXPECT_TRUE(f.Logged("news1:0 L465 0 L452"));
  EXPECT_GT(f.Kept(), 0);
}

TEST(NewsRun, AbortDuringTheHeaderWait) {
  RunFixture f;
  f.Col(NewsCol::Newsgroups) = "g";
  f.server.groups["g"] = "1 5";  // XHDR gets no answer: the run waits
  // The abort comes while the run is waiting for a header answer that never arrives, so it has to
  // break the wait itself.
  f.server.onCommand = [](const std::string& cmd) {
    if (cmd.rfind("XHDR", 0) == 0) AbortNewsRetrieval();
  };
  // A copy of the first profile under another name. It would run next if the abort ended only the
  // current profile.
  auto& second = St().UserProf[UserProfRow::NewsFirst + 1];
  second = St().UserProf[UserProfRow::NewsFirst];
  second[NewsCol::Name] = "news2";
  St().NewsBusy = true;
  f.Run();
  EXPECT_FALSE(f.Logged("L459"));
  EXPECT_TRUE(f.Logged("news1:0 L465 0 L452"));
  EXPECT_FALSE(f.Logged("news2"));  // the abort ends the run
  EXPECT_GT(f.Kept(), 0);
  EXPECT_EQ(St().StatusText.rfind("L300", 0), 0u) << St().StatusText;
  EXPECT_EQ(f.control.State(), nntp::prcDisconnected);
}

TEST(NewsRun, TargetFolderTreeIsMade) {
  RunFixture f;
  // Neither "News" nor "alt" is made by the test, so the run has to create both levels before it
  // connects.
  f.Col(NewsCol::Target) = (f.fx.dir / "News" / "alt").string();
  f.Run();
  EXPECT_TRUE(std::filesystem::is_directory(f.fx.dir / "News" / "alt"));
  EXPECT_EQ(f.server.opened, "news.x:119");
  EXPECT_TRUE(f.Logged("news1:0 L465 0 L452")) << f.Log() << St().ErrorLog;
}

TEST(NewsRun, TargetFolderThatCannotBeMade) {
  RunFixture f;
  // A plain file stands where a parent folder is needed, so creating the target fails, and the run
  // reports it without opening a connection.
  f.fx.dir.Write("file", "x");
  f.Col(NewsCol::Target) = (f.fx.dir / "file" / "news").string();
  f.Run();
  EXPECT_TRUE(f.Logged("L58 L870 news1: L450 " + f.Col(NewsCol::Target))) << St().ErrorLog;
  EXPECT_TRUE(f.server.opened.empty());
  EXPECT_GT(f.Kept(), 0);
}

// The end of a run adds its letter to what the viewer has pending, and the main window shows
// the busy pointer from the connection to the end of the run.
TEST(NewsRun, ViewerCommandAddedAndPointerBusyDuringTheRun) {
  RunFixture f;
  test::FakeMainWindowView view;
  St().mainView = &view;
  Timer viewerInbox(&f.fx.clock);
  // A letter already pending. The run must append its own and give "FD", since replacing it would
  // lose the earlier command.
  viewerInbox.Tag = "F";
  St().ViewerLoaded = true;
  St().mailstore.tmrUpdate = &viewerInbox;
  St().NewMessageCount = 1;
  // Checked at each command: the pointer has been set busy once and not yet released.
  f.server.onCommand = [&](const std::string&) { EXPECT_EQ(view.busy, std::vector<bool>{true}); };
  f.Run();
  EXPECT_EQ(viewerInbox.Tag, "FD");
  EXPECT_EQ(view.busy, (std::vector<bool>{true, false}));
  // The timer is a local object destroyed before the fixture, so the shared pointer to it is
  // cleared first.
  St().mailstore.tmrUpdate = nullptr;
}

}  // namespace
}  // namespace zvl
