// The news run against servers that misbehave on purpose (tests/support's hostile server on a
// loopback port): a flood ends at the reply limits in bounded memory, a trickle at the command
// limit. Time runs on the manual clock, moved on each turn of the event loop.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "mail/reply_limits.h"
#include "news/news_download.h"
#include "news/qt_nntp_socket.h"
#include "news_fixture.h"
#include "platform/qt_timer_backend.h"
#include "support/hostile_server.h"
#include "support/process_memory.h"

namespace zvl {
namespace {

class HostileNews : public testing::Test {
 protected:
  void SetUp() override {
    test::CoreApp();
    St().timers = &timers;
    f.fx.pump.onPump = [this] {
      QCoreApplication::processEvents();
      Tick();
    };
    f.fx.pump.onWait = [this] {
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
      Tick();
    };
    for (int n : {297, 461, 464, 466, 467}) St().LangText[n] = "L" + std::to_string(n);
    f.Col(NewsCol::Newsgroups) = "g";
  }
  void Run() {
    f.Col(NewsCol::Server) = "127.0.0.1:" + std::to_string(server.port());
    QtNntpSocket socket;
    NntpClient control(socket, St().timers);
    control.timeoutMs = 5000;  // real time: a run that hangs fails the test soon
    GetNews window(control);
    St().incoming.ForceNewsRetrieval = true;
    NewsRetrievalSeams filing;
    GetNewsLoad(window, filing);
    GetNewsUnload();
  }
  // Moves the manual clock by `stepMs` a turn; from the article request on (`slowArticle`)
  // by a second for every turn in which the server sent something: a byte a second.
  void Tick() {
    if (!slowArticle || !server.Got("ARTICLE")) return f.fx.clock.AdvanceMs(stepMs);
    if (start == TimePoint{}) start = f.fx.clock.Now();
    if (server.BytesSent() == lastSent) return;
    lastSent = server.BytesSent();
    f.fx.clock.AdvanceMs(1000);
  }
  long long ElapsedMs() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(f.fx.clock.Now() - start).count();
  }
  // Up to the request for article 1 of group "g".
  test::HostileServer& UpToArticle() {
    return server.Send("200 ready\r\n")
        .Expect("MODE READER")
        .Send("200 ok\r\n")
        .Expect("CAPABILITIES")
        .Send("101 caps\r\nREADER\r\n.\r\n")
        .Expect("GROUP g")
        .Send("211 1 1 1 g\r\n")
        .Expect("XHDR Subject")
        .Send("221 s\r\n1 hello\r\n.\r\n")
        .Expect("XHDR Lines")
        .Send("221 l\r\n1 1\r\n.\r\n")
        .Expect("ARTICLE 1");
  }

  test::NewsFixture f;
  QtTimerBackend timers;
  long long stepMs = 10;
  bool slowArticle = false;
  std::size_t lastSent = 0;
  TimePoint start{};
  test::HostileServer server;
};

TEST_F(HostileNews, FloodsEndAtTheReplyLimitsInBoundedMemory) {
  stepMs = 0;  // at full speed: only the limits end it
  struct Row {
    const char* name;
    std::function<void(test::HostileServer&)> script;
    std::string logged;
  } rows[] = {
      {"greeting", [](test::HostileServer& s) { s.Flood(std::string(65536, 'x')); },
       "reply line too long"},
      {"capabilities",
       [](test::HostileServer& s) {
         s.Send("200 ready\r\n").Expect("MODE READER").Send("200 ok\r\n").Expect("CAPABILITIES");
         s.Send("101 caps\r\n").Flood("X-ENDLESS-CAPABILITY\r\n");
       },
       "longer than 1048576 bytes"},
  };
  for (const auto& r : rows) {
    test::HostileServer flood;
    r.script(flood);
    ASSERT_TRUE(flood.Start());
    f.Col(NewsCol::Server) = "127.0.0.1:" + std::to_string(flood.port());
    const bool peak = test::ResetPeakMemory();
    const long before = test::ProcStatusKb("VmRSS:");
    QtNntpSocket socket;
    NntpClient control(socket, St().timers);
    control.timeoutMs = 5000;
    GetNews window(control);
    St().incoming.ForceNewsRetrieval = true;
    GetNewsLoad(window, f.seams);
    GetNewsUnload();
    EXPECT_NE(
        St().ErrorLog.find("L290 news1 [127.0.0.1:" + std::to_string(flood.port()) + "]\r\n      "),
        std::string::npos)
        << r.name << St().ErrorLog;
    EXPECT_NE(St().ErrorLog.find(r.logged), std::string::npos) << r.name << St().ErrorLog;
    if (peak && before > 0) {
      EXPECT_LT(test::ProcStatusKb("VmHWM:") - before, 32 * 1024) << r.name;
    }
    EXPECT_LT(flood.BytesSent(), std::size_t{64} << 20) << r.name;
    St().ErrorLog.clear();
  }
}

TEST_F(HostileNews, TrickledArticleEndsAtTheCommandLimit) {
  slowArticle = true;
  UpToArticle()
      .Send("220 1 <a@b> article\r\nSubject: hello\r\n\r\n")
      .Trickle("slowly\r\n", 2, true);
  ASSERT_TRUE(server.Start());
  Run();
  EXPECT_NE(St().ErrorLog.find("L459 news1 [L467 #1]\r\n      " +
                               std::string(CommandDeadline::FailureText())),
            std::string::npos)
      << St().ErrorLog;
  EXPECT_TRUE(f.Logged("news1:0 L465 0 L452")) << f.Log();
  EXPECT_LT(ElapsedMs(), reply_limit::CommandMs + 60000) << f.Log() << St().ErrorLog;
}

}  // namespace
}  // namespace zvl
