// The POP3 and SMTP clients against servers that misbehave on purpose (tests/support's
// hostile server on a loopback port): floods, trickles and answers sent before their commands.
// Time runs on the manual clock, moved on each turn of the event loop, so a five-minute limit
// passes in a moment; the memory a flood may take is read from the process's peak.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "core/cnf_cells.h"
#include "core/main_window.h"
#include "core/pdata_cells.h"
#include "core/user_prof_cells.h"
#include "mail/pop3_client.h"
#include "mail/qt_pop3_socket.h"
#include "mail/qt_smtp_client.h"
#include "mail/reply_limits.h"
#include "mail/retrieve_mail.h"
#include "platform/qt_timer_backend.h"
#include "support/core_app.h"
#include "support/hostile_server.h"
#include "support/process_memory.h"
#include "support/state_fixture.h"
#include "support/temp_dir.h"

namespace zvl {
namespace {

class HostileServers : public testing::Test {
 protected:
  void SetUp() override {
    test::CoreApp();
    St().timers = &timers;
    // Each turn of the loop moves the manual clock by `stepMs`; a wait waits as the
    // program's does (a few milliseconds of real time).
    fx.pump.onPump = [this] {
      QCoreApplication::processEvents();
      fx.clock.AdvanceMs(stepMs);
    };
    fx.pump.onWait = [this] {
      QtEventPump().Wait();
      fx.clock.AdvanceMs(stepMs);
    };
    pop.SetEvents(&popErrors);
    // The idle timer runs on real time: short, so that a fault that lets a run hang fails
    // the test soon instead of holding it.
    pop.timeoutMs = 5000;
    smtp->timeoutMs = 5000;
    smtp->SetEvents(&smtpErrors);
  }
  // Milliseconds of the manual clock since the test began.
  long long Elapsed() const {
    return (fx.clock.Now() - TimePoint{}) / std::chrono::milliseconds(1);
  }
  // The start of a POP3 session up to the log-in.
  test::HostileServer& LoggedIn() {
    return server.Send("+OK ready\r\n")
        .Expect("CAPA")
        .Send("-ERR\r\n")
        .Expect("USER")
        .Send("+OK\r\n")
        .Expect("PASS")
        .Send("+OK in\r\n");
  }
  // ... and a mailbox of one message with the size `listed`, up to its RETR.
  test::HostileServer& UpToRetr(const std::string& listed) {
    return LoggedIn()
        .Expect("STAT")
        .Send("+OK 1 " + listed + "\r\n")
        .Expect("LIST 1")
        .Send("+OK 1 " + listed + "\r\n")
        .Expect("RETR 1");
  }
  int Connect() { return pop.PopConnect("127.0.0.1", server.port(), "alice", "pw"); }
  void SmtpGreeted() { server.Send("220 mx.test\r\n").Expect("EHLO").Send("250 mx.test\r\n"); }
  int SmtpConnect() { return smtp->SmtpConnect("127.0.0.1", server.port()); }

  // A retrieval of one profile from the server, folder mode, into "in".
  void Retrieve() {
    auto& st = St();
    for (int n : {56, 287, 289, 290, 295, 297, 300, 306, 448, 450, 451, 452, 453, 454, 455, 456})
      st.LangText[static_cast<std::size_t>(n)] = "L" + std::to_string(n);
    for (int c = 0; c < 6; ++c) st.PData[PD::PopUpFirst + c] = "False";
    st.Cnf[CnfSec::Retrieval][CnfRetrieval::MailFolder] = (fx.dir / "mail").string();
    LoadMainWindowModel();
    auto& p = st.UserProf[0];
    p[RetrievalCol::Enabled] = "1";
    p[RetrievalCol::Name] = "mail1";
    p[RetrievalCol::Server] = "127.0.0.1:" + std::to_string(server.port());
    p[RetrievalCol::UserName] = "alice";
    p[RetrievalCol::Password] = "pw";
    p[RetrievalCol::FolderMode] = "True";
    p[RetrievalCol::Target] = (fx.dir / "in").string();
    st.mainwin.MailForced = true;
    MailRetrieval retrieval(pop);
    retrieval.RetrieveMail();
  }
  std::string Log() const { return St().main->txtLog + St().ErrorLog; }
  bool InboxEmpty() const {
    return !std::filesystem::exists(fx.dir / "in") || std::filesystem::is_empty(fx.dir / "in");
  }

  struct PopErrors : PopEvents {
    std::vector<std::pair<int, std::string>> seen;
    void OnPopError(int code, const std::string& text) override { seen.emplace_back(code, text); }
  } popErrors;
  struct SmtpErrors : SmtpEvents {
    std::vector<std::pair<int, std::string>> seen;
    void OnSmtpError(int code, const std::string& text) override { seen.emplace_back(code, text); }
    void OnSmtpProgress() override {}
  } smtpErrors;
  QtTimerBackend timers;  // outlives the state, whose window model's timers it runs
  test::StateFixture fx;
  long long stepMs = 10;
  test::HostileServer server;
  QtPopSocket popSocket;
  PopClient pop{popSocket, &timers};
  std::unique_ptr<SmtpSession> smtp = MakeQtSmtpClient(&timers, nullptr, nullptr);
};

// --- a line, a reply, a message without end ---

TEST_F(HostileServers, PopGreetingWithoutEndIsRefusedInBoundedMemory) {
  server.Flood(std::string(65536, 'x'));
  ASSERT_TRUE(server.Start());
  const bool peak = test::ResetPeakMemory();
  const long before = test::ProcStatusKb("VmRSS:");
  EXPECT_EQ(Connect(), pop3::ErrProtocol);
  ASSERT_FALSE(popErrors.seen.empty());
  EXPECT_EQ(popErrors.seen.back().second, "reply line too long");
  if (peak && before > 0) {
    EXPECT_LT(test::ProcStatusKb("VmHWM:") - before, 32 * 1024) << "kB over the start";
  }
  EXPECT_LT(server.BytesSent(), std::size_t{64} << 20);
}

TEST_F(HostileServers, SizeLimitCountsTheBytesThatArriveNotTheAnnouncedSize) {
  UpToRetr("10").Send("+OK 10 octets\r\n").Flood("a line of the endless message\r\n", 256 << 20);
  ASSERT_TRUE(server.Start());
  St().UserProf[0][RetrievalCol::SizeLimitOn] = "1";
  St().UserProf[0][RetrievalCol::SizeLimit] = "2";
  St().LangText[LangId::SizeLimitPassed] = "L790";
  Retrieve();
  EXPECT_NE(Log().find("L451 mail1\r\n      L790"), std::string::npos) << Log();
  EXPECT_TRUE(InboxEmpty());
  EXPECT_LT(server.BytesSent(), std::size_t{64} << 20);
}

TEST_F(HostileServers, BigMessageIsFiledWithoutHoldingItInMemory) {
  stepMs = 0;  // a transfer at full speed: no time passes
  const std::string line(98, 'm');
  UpToRetr("50000000").Send("+OK\r\n").Flood(line + "\r\n", 48u << 20).Send(".\r\n");
  ASSERT_TRUE(server.Start());
  const bool peak = test::ResetPeakMemory();
  const long before = test::ProcStatusKb("VmRSS:");
  Retrieve();
  ASSERT_FALSE(InboxEmpty()) << Log();
  const auto file = std::filesystem::directory_iterator(fx.dir / "in")->path();
  EXPECT_GE(std::filesystem::file_size(file), 48u << 20);
  if (peak && before > 0) {
    EXPECT_LT(test::ProcStatusKb("VmHWM:") - before, 24 * 1024) << "kB over the start";
  }
}

TEST_F(HostileServers, HeaderReplyWithoutEndFailsAtTheReplyLimit) {
  LoggedIn()
      .Expect("STAT")
      .Send("+OK 1 100\r\n")
      .Expect("LIST 1")
      .Send("+OK 1 100\r\n")
      .Expect("TOP 1")
      .Send("+OK\r\n")
      .Flood("X-Header: again and again\r\n", 256 << 20);
  ASSERT_TRUE(server.Start());
  St().UserProf[0][RetrievalCol::ExcludeAction] = "1";
  St().UserProf[0][RetrievalCol::ExcludeLines] = "subject: *free*";
  Retrieve();
  EXPECT_NE(Log().find("L451 mail1\r\n      reply too long"), std::string::npos) << Log();
  EXPECT_TRUE(InboxEmpty());
  EXPECT_LT(server.BytesSent(), std::size_t{64} << 20);
}

TEST_F(HostileServers, SmtpLineWithoutEndIsReportedWithItsText) {
  server.Flood(std::string(65536, '2'));
  ASSERT_TRUE(server.Start());
  EXPECT_EQ(SmtpConnect(), smtp::ErrProtocol);
  ASSERT_EQ(smtpErrors.seen.size(), 1u);
  EXPECT_EQ(smtpErrors.seen[0].second, "reply line too long");
}

// --- one byte at a time: every command ends within its limit ---

TEST_F(HostileServers, TrickledPopGreetingEndsAtTheCommandLimit) {
  stepMs = 1000;  // a second of the manual clock for each byte
  server.Trickle("+OK hello, slowly", 2, true);
  ASSERT_TRUE(server.Start());
  EXPECT_EQ(Connect(), pop3::ErrTimeout);
  ASSERT_FALSE(popErrors.seen.empty());
  EXPECT_EQ(popErrors.seen.back().second, CommandDeadline::FailureText());
  EXPECT_GE(Elapsed(), reply_limit::CommandMs);
  EXPECT_LT(Elapsed(), reply_limit::CommandMs + 30000);
}

TEST_F(HostileServers, TrickledMessageEndsAtTheTransferLimit) {
  stepMs = 1000;
  UpToRetr("100").Send("+OK\r\nSubject: slow\r\n\r\n").Trickle("byte by byte\r\n", 2, true);
  ASSERT_TRUE(server.Start());
  Retrieve();
  EXPECT_NE(Log().find(CommandDeadline::FailureText()), std::string::npos) << Log();
  EXPECT_TRUE(InboxEmpty());
  EXPECT_LT(Elapsed(), reply_limit::CommandMs + 60000);
}

TEST_F(HostileServers, TrickledSmtpRepliesEndAtTheCommandLimit) {
  stepMs = 1000;
  // A greeting of lines without end, byte by byte.
  server.Trickle("220-slowly, very slowly\r\n", 2, true);
  ASSERT_TRUE(server.Start());
  EXPECT_EQ(SmtpConnect(), smtp::ErrTimeout);
  EXPECT_LT(Elapsed(), reply_limit::CommandMs + 30000);

  // The answer to the message's final dot, as slow.
  test::HostileServer slow;
  slow.Send("220 mx.test\r\n")
      .Expect("EHLO")
      .Send("250 mx.test\r\n")
      .Expect("MAIL")
      .Send("250 ok\r\n")
      .Expect("RCPT")
      .Send("250 ok\r\n")
      .Expect("DATA")
      .Send("354 go\r\n")
      .ExpectUntil(".")
      .Trickle("250-queued, slowly, very slowly\r\n", 2, true);
  ASSERT_TRUE(slow.Start());
  ASSERT_EQ(smtp->SmtpConnect("127.0.0.1", slow.port()), 0);
  const long long start = Elapsed();
  ASSERT_EQ(smtp->SmtpSetSender("me@a.test"), 0);
  smtp->SmtpAddRecipient("you@b.test");
  smtp->SmtpWriteData("Subject: x\r\n\r\nbody\r\n");
  EXPECT_EQ(smtp->SmtpEndMessage(), smtp::ErrTimeout);
  EXPECT_LT(Elapsed() - start, reply_limit::CommandMs + 30000);
}

// --- answers that come before their command ---

TEST_F(HostileServers, PopAnswerBeforePassNeverLogsIn) {
  server.Send("+OK ready\r\n")
      .Expect("CAPA")
      .Send("-ERR\r\n")
      .Expect("USER")
      .Send("+OK\r\n+OK logged in\r\n")
      .Expect("PASS")
      .Send("+OK\r\n");
  ASSERT_TRUE(server.Start());
  EXPECT_EQ(Connect(), pop3::ErrProtocol);
  ASSERT_FALSE(popErrors.seen.empty());
  EXPECT_NE(popErrors.seen.back().second.find("+OK logged in"), std::string::npos);
  EXPECT_FALSE(server.Got("PASS")) << "the password is never sent";
  EXPECT_FALSE(pop.Connected());
}

TEST_F(HostileServers, SmtpAnswersAheadOfTheirCommandsDeliverNothing) {
  SmtpGreeted();
  server.Expect("MAIL").Send("250 ok\r\n250 ok\r\n354 go\r\n250 queued\r\n").ExpectUntil(".");
  ASSERT_TRUE(server.Start());
  ASSERT_EQ(SmtpConnect(), 0);
  ASSERT_EQ(smtp->SmtpSetSender("me@a.test"), 0);
  smtp->SmtpAddRecipient("you@b.test");
  smtp->SmtpWriteData("Subject: x\r\n\r\nbody\r\n");
  EXPECT_NE(smtp->SmtpEndMessage(), 0) << "the message is not taken as delivered";
  ASSERT_FALSE(smtpErrors.seen.empty());
  EXPECT_EQ(smtpErrors.seen[0].first, smtp::ErrProtocol);
  EXPECT_NE(smtpErrors.seen[0].second.find("250 ok"), std::string::npos);
}

}  // namespace
}  // namespace zvl
