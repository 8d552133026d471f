// Mail retrieval and the POP3 client against Dovecot on free loopback ports.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <filesystem>
#include <fstream>

#include "core/cnf_cells.h"
#include "core/lang_ids.h"
#include "core/main_window.h"
#include "core/markers.h"
#include "core/pdata_cells.h"
#include "core/state.h"
#include "core/tls_trust.h"
#include "core/user_prof_cells.h"
#include "mail/qt_pop3_socket.h"
#include "mail/retrieve_mail.h"
#include "platform/qt_timer_backend.h"
#include "support/core_app.h"
#include "support/state_fixture.h"
#include "support/temp_dir.h"
#include "support/test_servers.h"

namespace zvl {
namespace {

namespace fs = std::filesystem;
using test::DovecotServer;

// Binary mode keeps CR LF as it is. The stream is a temporary and closes at the end of the
// statement, so the bytes are in the file before anyone reads it.
void WriteFile(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

// A message as Dovecot stores and serves it: CR LF line ends.
std::string Msg(const std::string& subject, const std::string& body) {
  // The body is added as it is and must bring its own final CR LF.
  return "From: alice@zorvel.test\r\nSubject: " + subject + "\r\n\r\n" + body;
}

// Records every byte the client sends through the real socket.
class RecordingSocket : public PopSocket {
 public:
  // Passes everything on to a socket it does not own, which must outlive it. What it records is
  // the text before encryption, so a search for "PASS" or "STLS" works on TLS connections too.
  // Events go straight from the inner socket to the client, so nothing received is recorded.
  explicit RecordingSocket(PopSocket& inner) : inner_(inner) {}
  void SetEvents(PopSocketEvents* e) override { inner_.SetEvents(e); }
  void Open(const std::string& h, int p, bool tls) override { inner_.Open(h, p, tls); }
  void StartTls() override { inner_.StartTls(); }
  bool Encrypted() const override { return inner_.Encrypted(); }
  void Write(const std::string& bytes) override {
    written += bytes;
    inner_.Write(bytes);
  }
  void Close() override { inner_.Close(); }
  std::string written;

 private:
  PopSocket& inner_;
};

// Runs the real retrieval against a real server. A test calls Start, changes cells of profile 0
// through Col, adds messages on the server and calls Run. It then compares the files, the log and
// the number of messages left on the server.
class MailOnDovecot : public testing::Test {
 protected:
  static constexpr int row = 0;
  void SetUp() override {
    test::CoreApp();
    auto& st = St();
    // The real clock and timers take the place of those set by the fixture. This must come before
    // the window model is loaded, because that model's timers run on them.
    st.clock = &system;
    st.timers = &timers;
    // Handles pending Qt events first and then calls the test's own hook, which lets a test step
    // in while a retrieval is under way.
    fx.pump.onPump = [this] {
      QCoreApplication::processEvents();
      if (onPump) onPump();
    };
    fx.pump.onWait = [] { QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20); };
    // Each text becomes "L" and its number, so the tests do not depend on wording. In the summary
    // line L452 (L956 for exactly one) follows the count of messages fetched, L453 that of
    // messages deleted and L454 that of messages left on the server.
    for (int n :
         {56, 287, 289, 290, 295, 297, 300, 306, 448, 450, 451, 452, 453, 454, 455, 456, 956})
      st.LangText[n] = "L" + std::to_string(n);
    for (int c = 0; c < 6; ++c) st.PData[PD::PopUpFirst + c] = "False";
    st.Cnf[CnfSec::Retrieval][CnfRetrieval::MailFolder] = (fx.dir / "mail").string();
    fs::create_directories(fx.dir / "work");  // where a mailbox's new message is copied to
    st.Cnf[CnfSec::Global][CnfGlobal::WorkFolder] = st.PData[PD::WorkFolder] =
        (fx.dir / "work").string();
    LoadMainWindowModel();
    // The server cell is not filled here, because the port is known only after Start.
    auto& p = st.UserProf[row];
    p[RetrievalCol::Enabled] = "1";
    p[RetrievalCol::Name] = "mail1";
    p[RetrievalCol::UserName] = "alice";
    p[RetrievalCol::Password] = "s3cret";
    p[RetrievalCol::FolderMode] = "True";
    p[RetrievalCol::Target] = (fx.dir / "in").string();
    st.mainwin.MailForced = true;
  }
  // Returns false in two cases. If the reason given mentions "root" or "installed", the machine
  // cannot run the server and the reason is kept for a skip; any other reason is a test failure.
  bool Start(const std::string& cert = {}, const std::string& key = {}) {
    std::string why;
    if (!server.Start(why, "s3cret", cert, key)) {
      if (why.find("root") != std::string::npos || why.find("installed") != std::string::npos)
        skipped = why;
      else
        ADD_FAILURE() << why;
      return false;
    }
    Col(RetrievalCol::Server) = "127.0.0.1:" + std::to_string(server.port());
    return true;
  }
  // Returns a reference, so assigning to the result changes the profile the next run uses.
  std::string& Col(std::size_t c) { return St().UserProf[row][c]; }
  // Performs one retrieval through the job table, as the program would. The retrieval object lives
  // only in this function, so the jobs are emptied before it goes. The log and the list of new
  // messages are not cleared and grow from run to run.
  void Run() {
    St().mainwin.MailForced = true;
    St().NewMessageCount = 0;
    MailRetrieval retrieval(client);
    InstallMailRetrieval(retrieval);
    St().mainwin.jobs.RetrieveMail();
    St().mainwin.jobs = {};
  }
  const std::string& Log() const { return St().main->txtLog; }
  // Looks in the window's log and in the error log, over all runs so far. A test that repeats a
  // run and expects different lines has to clear the log in between.
  bool Logged(const std::string& text) const {
    return Log().find(text) != std::string::npos || St().ErrorLog.find(text) != std::string::npos;
  }
  // The files the runs listed as new, in the order filed.
  std::vector<std::string> Listed() const {
    std::vector<std::string> paths;
    std::istringstream in(test::FileText(fx.dir / "in" / NewMessageListName));
    std::string line;
    while (std::getline(in, line)) {
      // The list has CR LF ends and getline removes only the LF.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      paths.push_back(line);
    }
    return paths;
  }
  // The start of the line put before every filed message. The date after it varies, so the tests
  // compare only this far.
  std::string Pseudo() const { return "From POP3-Server@" + Col2(RetrievalCol::Server) + " "; }
  std::string Col2(std::size_t c) const { return St().UserProf[row][c]; }
  // The message of a file after its pseudo-sender line.
  static std::string AfterFirstLine(const std::string& file) {
    return file.substr(file.find("\r\n") + 2);
  }

  SystemClock system;  // both outlive the state, whose window model's timers they run
  QtTimerBackend timers;
  test::StateFixture fx;
  DovecotServer server;
  // Takes the path of a certificate in fx.dir, so it must come after fx. The recorder refers to
  // this socket and the client to the recorder, so these three lines must keep their order.
  QtPopSocket socket{std::vector<std::string>{(fx.dir / "cert.pem").string()}};
  RecordingSocket recording{socket};
  PopClient client{recording, &timers};
  std::function<void()> onPump;
  std::string skipped;
};

// A macro because GTEST_SKIP and return must leave the test body itself; inside a function they
// would leave only that function.
#define START_OR_SKIP(...)                         \
  if (!Start(__VA_ARGS__)) {                       \
    if (!skipped.empty()) GTEST_SKIP() << skipped; \
    return;                                        \
  }

TEST_F(MailOnDovecot, FolderModeFilesEachMessageByteForByteAndDeletesOnlyWhenAsked) {
  START_OR_SKIP();
  // A line "." and a line ".." on both sides of the first 1024-character block border.
  std::string head = Msg("dots", "");
  // Header, filler and CR LF come to 1023 characters, so the "." is the last character of the
  // first block and its line end opens the second. POP3 doubles a dot at the start of a line and
  // ends a message with a lone dot, so dots must be handled rightly across the border.
  std::string dots = head + std::string(1023 - head.size() - 2, 'x') + "\r\n.\r\n..\r\n.x\r\n";
  std::string exact1k = Msg("1k", "");
  // Fills one block exactly, with the final CR LF as its last two characters; the next message
  // does the same with two blocks.
  exact1k += std::string(1024 - exact1k.size() - 2, 'y') + "\r\n";
  std::string exact2k = Msg("2k", "");
  exact2k += std::string(2048 - exact2k.size() - 2, 'z') + "\r\n";
  // The "From " line must stay unchanged in folder mode. The NUL is added as a separate string
  // because it would end the literal.
  std::string from = Msg("from", "From x@y.org Tue Mar 02 09:05:07 2004\r\nnul[" +
                                     std::string(1, '\0') + "] eof[\x1a]\r\n");
  ASSERT_EQ(exact1k.size(), 1024u);
  ASSERT_EQ(exact2k.size(), 2048u);
  for (const auto& m : {dots, exact1k, exact2k, from}) ASSERT_TRUE(server.AddMessage(m));

  Run();
  std::vector<std::string> listed = Listed();
  ASSERT_EQ(listed.size(), 4u) << Log() << St().ErrorLog << server.Log();
  // NUL and 0x1A are each filed as a blank; everything else is kept byte for byte.
  std::string fromFiled = from;
  fromFiled[fromFiled.find('\0')] = ' ';
  fromFiled[fromFiled.find('\x1a')] = ' ';
  const std::vector<std::string> expected{dots, exact1k, exact2k, fromFiled};
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(fs::path(listed[i]).parent_path(), fx.dir / "in");
    EXPECT_EQ(fs::path(listed[i]).extension(), ".ML0");
    std::string file = test::FileText(listed[i]);
    // rfind with position 0 matches only at the very start of the text. This form of "starts with"
    // is used throughout.
    EXPECT_EQ(file.rfind(Pseudo(), 0), 0u) << file.substr(0, 80);
    EXPECT_EQ(AfterFirstLine(file), expected[i]);
  }
  EXPECT_TRUE(Logged("mail1: 4 L452  0 L453  4 L454")) << Log();
  EXPECT_EQ(server.MessageCount(), 4);
  EXPECT_EQ(St().NewMessageCount, 4);
  EXPECT_EQ(St().StatusText, " 4 L456.");
  EXPECT_TRUE(St().FileBeingRetrieved.empty());

  // The first run left all four messages on the server, so the second fetches them again. The list
  // then holds eight files and the server none.
  Col(RetrievalCol::DeleteOnServer) = "1";
  Run();
  EXPECT_EQ(Listed().size(), 8u);
  EXPECT_TRUE(Logged("mail1: 4 L452  4 L453  0 L454")) << Log();
  EXPECT_EQ(server.MessageCount(), 0);
}

TEST_F(MailOnDovecot, MailboxModeEscapesFromLinesAndQueuesOnlyArmour) {
  START_OR_SKIP();
  auto& st = St();
  st.Cnf[CnfSec::Retrieval][CnfRetrieval::DecryptNew] = "1";
  // With "0" every message would seem to qualify, yet the plain one below must not be queued:
  // retrieval itself queues only armour.
  st.Cnf[CnfSec::Retrieval][CnfRetrieval::PgpMessagesOnly] = "0";
  // The folder "boxes" does not exist yet; the retrieval has to create it.
  const fs::path box = fx.dir / "boxes" / "mail.mbx";
  Col(RetrievalCol::FolderMode) = "False";
  Col(RetrievalCol::Target) = box.string();
  // Removes the first message from the server, so the second run appends only the armoured one.
  Col(RetrievalCol::DeleteOnServer) = "1";
  const std::string plain = Msg("plain", "From x@y.org Tue Mar 02 09:05:07 2004\r\n>From me\r\n");
  ASSERT_TRUE(server.AddMessage(plain));
  Run();
  std::string text = test::FileText(box);
  ASSERT_EQ(text.rfind(Pseudo(), 0), 0u) << text;
  // A line that already starts with ">From " gets one more ">", so the original can be told from
  // the escaped form.
  EXPECT_EQ(AfterFirstLine(text),
            Msg("plain", ">From x@y.org Tue Mar 02 09:05:07 2004\r\n>>From me\r\n"));
  EXPECT_EQ(st.DecryptQueueCount, 0) << "no armour, no decryption";
  EXPECT_FALSE(fs::exists(box.parent_path() / NewMessageListName));

  const std::string armour =
      Msg("pgp", "-----BEGIN PGP MESSAGE-----\r\n\r\nhQEMA\r\n-----END PGP MESSAGE-----\r\n");
  ASSERT_TRUE(server.AddMessage(armour));
  Run();
  std::string both = test::FileText(box);
  // What the mailbox held before must stay unchanged in front of the new message.
  ASSERT_EQ(both.substr(0, text.size()), text);
  std::string added = both.substr(text.size());
  EXPECT_EQ(added.rfind("\r\n\r\n" + Pseudo(), 0), 0u) << added;
  // Skips the two CR LF that separate the messages in a mailbox.
  EXPECT_EQ(AfterFirstLine(added.substr(4)), armour);
  // The decryption gets a copy of the new message alone, never the mailbox.
  ASSERT_EQ(st.DecryptQueueCount, 1);
  EXPECT_NE(st.DecryptQueue[0], box.string());
  const std::string copy = test::FileText(st.DecryptQueue[0]);
  EXPECT_EQ(copy.rfind(Pseudo(), 0), 0u) << copy;
  EXPECT_EQ(AfterFirstLine(copy), armour);
}

TEST_F(MailOnDovecot, SizeLimitAndExclusionLeaveOrDeleteWithoutDownloading) {
  START_OR_SKIP();
  ASSERT_TRUE(server.AddMessage(Msg("big", std::string(3000, 'b') + "\r\n")));
  ASSERT_TRUE(server.AddMessage(Msg("FREE stuff", "buy\r\n")));
  ASSERT_TRUE(server.AddMessage(Msg("hello", "kept\r\n")));
  // The limit of 2 stops the message of over 3000 octets but lets the short ones through, so it is
  // not counted in single octets.
  Col(RetrievalCol::SizeLimitOn) = "1";
  Col(RetrievalCol::SizeLimit) = "2";
  // The empty first line must not match anything. The pattern ignores case and takes * as a
  // wildcard, so it fits "Subject: FREE stuff".
  Col(RetrievalCol::ExcludeLines) = "\r\nsubject: *free*";
  Col(RetrievalCol::ExcludeAction) = "1";
  Run();
  // Only "hello" is fetched. The one too big and the excluded one are left alone, so all three
  // stay on the server.
  EXPECT_TRUE(Logged("mail1: 1 L956  0 L453  3 L454")) << Log();
  EXPECT_FALSE(Logged("L448"));
  EXPECT_EQ(server.MessageCount(), 3);
  ASSERT_EQ(Listed().size(), 1u);
  EXPECT_NE(test::FileText(Listed()[0]).find("Subject: hello"), std::string::npos);

  // With action 2 the excluded message is deleted without being fetched: 1 fetched, 1 deleted, 2
  // left. The one too big still stays.
  Col(RetrievalCol::ExcludeAction) = "2";
  St().main->txtLog.clear();
  Run();
  EXPECT_TRUE(Logged("mail1: 1 L956  1 L453  2 L454")) << Log();
  const std::string deleted = "mail1: L448 (subject: *free*)";
  ASSERT_TRUE(Logged(deleted));
  // First and last find agree only if the line occurs once.
  EXPECT_EQ(Log().find(deleted), Log().rfind(deleted)) << "one line for the deleted message";
  EXPECT_EQ(server.MessageCount(), 2);
}

TEST_F(MailOnDovecot, WrongPasswordLogsTheServersTextAndNeverThePassword) {
  START_OR_SKIP();
  ASSERT_TRUE(server.AddMessage(Msg("hello", "x\r\n")));
  Col(RetrievalCol::Password) = "wr0ng-pw";
  Run();
  // The server's answer goes on a line of its own, indented by six blanks, below the profile's
  // name and address.
  const std::string line = "L290 mail1 [" + Col(RetrievalCol::Server) + "]\r\n      ";
  EXPECT_TRUE(Logged(line)) << Log() << St().ErrorLog;
  EXPECT_TRUE(Logged("Authentication failed")) << Log() << St().ErrorLog;
  // A failed login ends without a summary line.
  EXPECT_FALSE(Logged("L452"));
  for (const std::string& where : {Log(), St().ErrorLog, St().StatusText})
    EXPECT_EQ(where.find("wr0ng-pw"), std::string::npos);
  EXPECT_EQ(server.MessageCount(), 1);
  EXPECT_GT(St().KeepDate[20 + row], 0);
}

TEST_F(MailOnDovecot, CutConnectionLeavesNothingBehindAndTheMessageComesOnce) {
  START_OR_SKIP();
  const std::string big = Msg("big", std::string(6000, 'q') + "\r\n");
  ASSERT_TRUE(server.AddMessage(big));
  test::TestServer relay;
  // The message is over 6000 octets and the cut comes at 2500, so the connection breaks in the
  // middle of the download.
  ASSERT_TRUE(relay.StartCutRelay(server.port(), "RETR", 2500)) << relay.Log();
  Col(RetrievalCol::Server) = "127.0.0.1:" + std::to_string(relay.port());
  // Deletion is on, but a message that did not arrive whole must not be deleted: nothing fetched,
  // nothing deleted, one left.
  Col(RetrievalCol::DeleteOnServer) = "1";
  Run();
  EXPECT_TRUE(Logged("mail1: 0 L452  0 L453  1 L454")) << Log() << St().ErrorLog;
  // Not even a list of new messages may be written.
  EXPECT_TRUE(fs::is_empty(fx.dir / "in")) << "the half file is deleted";
  EXPECT_EQ(server.MessageCount(), 1);

  // Mailbox mode: the box is cut back to what it held.
  const fs::path box = fx.dir / "mail.mbx";
  const std::string before = "From someone@else Tue Mar 02 09:05:07 2004\r\nold message\r\n";
  // An older message in the mailbox shows that the cut removes only what this run added.
  WriteFile(box, before);
  Col(RetrievalCol::FolderMode) = "False";
  Col(RetrievalCol::Target) = box.string();
  Run();
  EXPECT_EQ(test::FileText(box), before);

  // Straight to the server: fetched, once.
  Col(RetrievalCol::Server) = "127.0.0.1:" + std::to_string(server.port());
  Run();
  std::string text = test::FileText(box);
  EXPECT_EQ(text.substr(0, before.size()), before);
  // The 4 covers the two CR LF put between the old content and the new message.
  EXPECT_EQ(AfterFirstLine(text.substr(before.size() + 4)), big);
  EXPECT_EQ(server.MessageCount(), 0);
}

TEST_F(MailOnDovecot, AbortDeletesTheHalfFileLogsTheSummaryAndEndsTheJob) {
  START_OR_SKIP();
  const std::string big = Msg("big", std::string(20000, 'a') + "\r\n");
  ASSERT_TRUE(server.AddMessage(big));
  auto& st = St();
  // A full copy of the working profile, so only the abort can keep it from being visited.
  st.UserProf[1] = st.UserProf[row];  // a later profile that must not be visited
  st.UserProf[1][RetrievalCol::Name] = "mail2";
  int blocks = 0;
  MailRetrieval* running = nullptr;
  onPump = [&] {
    // Counts only pumps during a download and acts once, on the third. The abort thus arrives from
    // inside the running retrieval, and the pointer is null until that object exists.
    if (!St().FileBeingRetrieved.empty() && ++blocks == 3 && running) {
      St().incoming.RetrievalAbort = true;  // what AbortConnections does
      running->Abort();
    }
  };
  // Called directly and not through Run, because the hook needs the address of the retrieval
  // object.
  MailRetrieval retrieval(client);
  running = &retrieval;
  retrieval.RetrieveMail();
  EXPECT_TRUE(fs::is_empty(fx.dir / "in"));
  EXPECT_TRUE(Logged("mail1: 0 L452  0 L453  1 L454")) << Log();
  EXPECT_FALSE(Logged("mail2"));
  EXPECT_EQ(st.StatusText.rfind("L300  ", 0), 0u) << st.StatusText;
  EXPECT_EQ(server.MessageCount(), 1);
}

class TlsOnDovecot : public MailOnDovecot {
 protected:
  // The same set of certificates also holds a pair for another host, with names starting with
  // "wrong"; the argument chooses which pair the server gets.
  bool StartTls(bool wrongHost = false) {
    if (!test::MakeTestCertificates(fx.dir.path())) return false;
    const std::string prefix = wrongHost ? "wrong" : "";
    return Start((fx.dir / (prefix + "cert.pem")).string(),
                 (fx.dir / (prefix + "key.pem")).string());
  }
  int Connect(PopClient& c, int port) { return c.PopConnect("localhost", port, "alice", "s3cret"); }
};

#define START_TLS_OR_SKIP(...)                     \
  if (!StartTls(__VA_ARGS__)) {                    \
    if (!skipped.empty()) GTEST_SKIP() << skipped; \
    return;                                        \
  }

TEST_F(TlsOnDovecot, ImplicitTlsAndStlsLogIn) {
  START_TLS_OR_SKIP();
  QtPopSocket trusted{std::vector<std::string>{(fx.dir / "cert.pem").string()}};
  RecordingSocket rec{trusted};
  PopClient c{rec, &timers};
  // TLS starts with the connection on its own port, so no STLS command may be sent.
  c.tlsMode = pop3::TlsMode::Implicit;
  EXPECT_EQ(Connect(c, server.tlsPort()), 0) << server.Log();
  EXPECT_TRUE(trusted.Encrypted());
  EXPECT_EQ(rec.written.find("STLS"), std::string::npos);
  c.PopQuit();

  rec.written.clear();
  // On the plain port the client has to ask for TLS itself, and must do so before it sends the
  // user name.
  c.tlsMode = pop3::TlsMode::ByPort;
  EXPECT_EQ(Connect(c, server.port()), 0) << server.Log();
  EXPECT_TRUE(trusted.Encrypted()) << "CAPA offered STLS";
  // If STLS was never sent, find gives npos, the largest value, and the comparison fails as it
  // should.
  EXPECT_LT(rec.written.find("STLS\r\n"), rec.written.find("USER"));
  c.PopQuit();
}

TEST_F(TlsOnDovecot, UntrustedCertificateFailsBeforePassUnlessTrustedForThatServer) {
  START_TLS_OR_SKIP();
  for (int n = LangId::CertificateNotVerified; n <= LangId::CertificateTitle; ++n)
    St().LangText[n] = "L" + std::to_string(n);
  QtPopSocket bare;  // no extra authority: the test certificate is unknown
  RecordingSocket rec{bare};
  PopClient c{rec, &timers};
  c.tlsMode = pop3::TlsMode::Implicit;
  // No store and no window are set yet, so nobody can be asked and the connection is refused.
  EXPECT_EQ(Connect(c, server.tlsPort()), pop3::ErrTls);
  EXPECT_EQ(rec.written.find("PASS"), std::string::npos);

  SettingsTrustStore store;
  c.trustStore = &store;
  c.ui = &fx.ui;
  fx.ui.msgBoxAnswers = {mb::Yes};
  EXPECT_EQ(Connect(c, server.tlsPort()), 0);
  ASSERT_EQ(fx.ui.asked.size(), 1u);
  EXPECT_NE(fx.ui.asked[0].text.find("L793"), std::string::npos) << "the fingerprint is shown";
  // The question names the port, because trust is given to one server and port.
  EXPECT_NE(fx.ui.asked[0].text.find(":" + std::to_string(server.tlsPort())), std::string::npos);
  EXPECT_EQ(fx.ui.asked[0].text.find("L792"), std::string::npos) << "not expired";
  c.PopQuit();
  // The entry is stored as host, port and "=", followed by the fingerprint.
  EXPECT_EQ(St().PData[PD::TrustedCertificates].rfind(
                "localhost:" + std::to_string(server.tlsPort()) + "=", 0),
            0u);
  EXPECT_EQ(Connect(c, server.tlsPort()), 0) << "trusted: no second question";
  EXPECT_EQ(fx.ui.asked.size(), 1u);
  c.PopQuit();

  // The same certificate on another port is another server: asked about, refused here.
  c.tlsMode = pop3::TlsMode::ByPort;
  fx.ui.msgBoxAnswers = {mb::No};
  // Empties the record of the earlier logins, which did send PASS.
  rec.written.clear();
  EXPECT_EQ(Connect(c, server.port()), pop3::ErrTls);
  EXPECT_EQ(fx.ui.asked.size(), 2u);
  EXPECT_EQ(rec.written.find("PASS"), std::string::npos);
}

TEST_F(TlsOnDovecot, ChangedCertificateIsAskedAboutAsChangedAndYesReplacesTheOldTrust) {
  START_TLS_OR_SKIP();
  for (int n = LangId::CertificateNotVerified; n <= LangId::CertificateTitle; ++n)
    St().LangText[n] = "L" + std::to_string(n);
  for (int n = LangId::CertificateChanged; n <= LangId::TrustChangedCertificate; ++n)
    St().LangText[n] = "L" + std::to_string(n);
  const fs::path renewed = fx.dir / "renewed";  // another key and certificate for localhost
  fs::create_directories(renewed);
  ASSERT_TRUE(test::MakeTestCertificates(renewed));
  QtPopSocket bare;  // no extra authority: both certificates are for the user to judge
  RecordingSocket rec{bare};
  PopClient c{rec, &timers};
  c.tlsMode = pop3::TlsMode::Implicit;
  SettingsTrustStore store;
  c.trustStore = &store;
  c.ui = &fx.ui;
  const std::string serverKey = "localhost:" + std::to_string(server.tlsPort()) + "=";
  // A reference, so the later checks see what the store has written since.
  const std::string& cell = St().PData[PD::TrustedCertificates];

  fx.ui.msgBoxAnswers = {mb::Yes};  // the first contact, trusted
  ASSERT_EQ(Connect(c, server.tlsPort()), 0) << server.Log();
  c.PopQuit();
  ASSERT_EQ(fx.ui.asked.size(), 1u);
  EXPECT_EQ(fx.ui.asked[0].text.rfind("L791 ", 0), 0u);
  ASSERT_EQ(cell.rfind(serverKey, 0), 0u) << cell;
  // A copy of the old fingerprint, needed after the cell has changed. It takes all that follows
  // the key, so it relies on this being the only entry.
  const std::string trusted = cell.substr(serverKey.size());

  ASSERT_TRUE(
      server.ChangeCertificate((renewed / "cert.pem").string(), (renewed / "key.pem").string()))
      << server.Log();
  fx.ui.msgBoxAnswers = {mb::No};
  rec.written.clear();
  EXPECT_EQ(Connect(c, server.tlsPort()), pop3::ErrTls);
  EXPECT_EQ(rec.written.find("PASS"), std::string::npos) << "refused before the password";
  ASSERT_EQ(fx.ui.asked.size(), 2u);
  const auto& q = fx.ui.asked[1];
  EXPECT_EQ(q.text.rfind("L910 localhost:" + std::to_string(server.tlsPort()) + "\r\n", 0), 0u)
      << q.text;
  EXPECT_NE(q.text.find("L911\r\n" + trusted + "\r\n"), std::string::npos) << q.text;
  const std::size_t now = q.text.find("L912\r\n");
  ASSERT_NE(now, std::string::npos) << q.text;
  // "L912" and its CR LF are 6 characters. The new fingerprint follows and is as long as the old
  // one.
  const std::string shown = q.text.substr(now + 6, trusted.size());
  EXPECT_NE(shown, trusted);
  EXPECT_NE(q.text.find("L913"), std::string::npos);
  EXPECT_TRUE(q.style & mb::DefaultButton2) << "No is the default";
  EXPECT_EQ(cell, serverKey + trusted) << "No keeps the old trust";

  fx.ui.msgBoxAnswers = {mb::Yes};
  EXPECT_EQ(Connect(c, server.tlsPort()), 0) << server.Log();
  c.PopQuit();
  // Comparing the whole cell shows that the old entry is replaced and not kept beside the new one.
  EXPECT_EQ(cell, serverKey + shown) << "Yes replaces the old trust";
  EXPECT_EQ(Connect(c, server.tlsPort()), 0);
  c.PopQuit();
  EXPECT_EQ(fx.ui.asked.size(), 3u) << "the new certificate is trusted: no further question";
}

TEST_F(TlsOnDovecot, WrongHostNameFailsBeforePassAndCannotBeTrusted) {
  START_TLS_OR_SKIP(true);
  // Both certificates are accepted as authorities, so the host name is the only thing wrong.
  QtPopSocket both{std::vector<std::string>{(fx.dir / "cert.pem").string(),
                                            (fx.dir / "wrongcert.pem").string()}};
  RecordingSocket rec{both};
  PopClient c{rec, &timers};
  SettingsTrustStore store;
  c.trustStore = &store;
  c.ui = &fx.ui;
  // An answer is ready and a store is set, yet no question may come up: a wrong host name is
  // refused outright.
  fx.ui.msgBoxAnswers = {mb::Yes};
  EXPECT_EQ(Connect(c, server.port()), pop3::ErrTls) << "STLS to a certificate for another host";
  EXPECT_EQ(rec.written.find("PASS"), std::string::npos);
  EXPECT_TRUE(fx.ui.asked.empty());
}

}  // namespace
}  // namespace zvl
