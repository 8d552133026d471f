// The news run and the NNTP client against INN on 127.0.0.1, in groups of the test's own names.
#include <gtest/gtest.h>

#include "core/cnf_cells.h"
#include "core/message_file.h"
#include "core/tls_trust.h"
#include "core/util.h"
#include "core/veskor.h"
#include "incoming/decrypt_pass.h"
#include "news/news_download.h"
#include "news/qt_nntp_socket.h"
#include "news_fixture.h"
#include "platform/files.h"
#include "platform/qt_timer_backend.h"
#include "support/temp_dir.h"
#include "support/test_servers.h"

namespace zvl {
namespace {

using test::InnServer;
using test::NewsFixture;
namespace fs = std::filesystem;

std::string Article(const std::string& group, const std::string& subject, const std::string& from,
                    int lines) {
  std::string body;
  for (int i = 0; i < lines; ++i) body += "line " + std::to_string(i) + "\n";
  return "From: " + from + "\nNewsgroups: " + group + "\nSubject: " + subject +
         "\nLines: " + std::to_string(lines) + "\n\n" + body;
}

// Fixture for runs against a real INN server. It replaces the manual clock and timers of the news
// fixture with real ones, because the answers come over a real connection.
class NewsOnInn : public testing::Test {
 protected:
  void SetUp() override {
    test::CoreApp();
    std::string why;
    // A machine where INN can't be started skips the tests instead of failing them; why tells the
    // reason.
    if (!inn.Start(why)) GTEST_SKIP() << why;
    ASSERT_TRUE(test::MakeTestCertificates(f.fx.dir.path()));
    St().clock = &system;   // real time: the server answers in its own time, and the
    St().timers = &timers;  // control's time-out ends a wait should it stop answering
    // Socket and timer signals arrive through Qt's event loop, so both hooks have to run it, or a
    // wait for the server would not see its answer.
    f.fx.pump.onPump = [] { QCoreApplication::processEvents(); };
    f.fx.pump.onWait = [] { QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20); };
  }
  // Path of one of the certificate or key files that SetUp made in the temporary folder.
  std::string Cert(const std::string& name) { return (f.fx.dir / name).string(); }

  NewsFixture f;
  SystemClock system;
  QtTimerBackend timers;
  InnServer inn;
};

TEST_F(NewsOnInn, RunSelectsArticlesAndGoesOnAfterAMissingGroup) {
  ASSERT_TRUE(inn.UseTls(Cert("cert.pem"), Cert("key.pem")));  // the run goes through STARTTLS
  // New names give empty groups, so articles are numbered from 1 in the order they are posted. The
  // numbers expected below rest on that.
  std::string a = InnServer::UniqueGroup("zvl.test."), b = InnServer::UniqueGroup("zvl.test.");
  ASSERT_TRUE(inn.NewGroup(a) && inn.NewGroup(b));
  char esub[256] = {};
  ASSERT_EQ(ksEncryptSubject("meeting", "secret key", esub), 0);
  // In group a these become articles 1 to 6. The save list marks 1, 3 and 4 by "hello", 2 by its
  // encrypted subject and 5 by its sender. The don't-save list then drops 3, and 4 has 50 lines
  // where 20 are allowed. Nothing matches 6, which leaves "1 2 5".
  ASSERT_TRUE(inn.Post({Article(a, "hello world", "Alice <alice@zorvel.test>", 3),
                        Article(a, esub, "Dave <dave@zorvel.test>", 2),
                        Article(a, "hello from spam", "Spammer <s@zorvel.test>", 2),
                        Article(a, "hello but long", "Alice <alice@zorvel.test>", 50),
                        Article(a, "unrelated", "Carol <carol@zorvel.test>", 1),
                        Article(a, "unrelated", "Bob <bob@zorvel.test>", 1),
                        Article(b, "hello b", "Bob <bob@zorvel.test>", 1)}));

  f.Col(NewsCol::Server) = "localhost:0";  // port 0 means the standard port 119
  // An empty line and a group the server doesn't have stand between the two real ones; neither may
  // stop the run from reaching b.
  f.Col(NewsCol::Newsgroups) = a + "\r\n\r\nzvl.no.such.group\r\n" + b;
  f.Col(NewsCol::SaveList) = "*hello*\r\nesub: meeting % secret key\r\nfrom: *carol*";
  f.Col(NewsCol::DontSaveList) = "From: *SPAMMER*";
  f.Col(NewsCol::LinesMin) = "1";
  f.Col(NewsCol::LinesMax) = "20";
  QtNntpSocket socket({Cert("cert.pem")});
  NntpClient control(socket, St().timers);
  GetNews window(control);
  // Taken before the run, so the date kept for the profile can be shown to come from this run.
  double before = SafeNow();
  GetNewsLoad(window, f.seams);
  GetNewsUnload();

  ASSERT_EQ(f.seams.downloads.size(), 2u) << f.Log() << St().ErrorLog;
  EXPECT_EQ(f.seams.downloads[0], std::make_pair(a, std::string("1 2 5")));
  EXPECT_EQ(f.seams.downloads[1], std::make_pair(b, std::string("1")));
  EXPECT_TRUE(f.Logged("news1: L460: zvl.no.such.group")) << St().ErrorLog;
  // Both counts are 0 because the recording seams note the marked articles and save none.
  EXPECT_TRUE(f.Logged("news1:0 L465 0 L452"));
  EXPECT_GE(St().KeepDate[4 + NewsFixture::row], before);
  EXPECT_EQ(control.State(), nntp::prcDisconnected);
  EXPECT_FALSE(St().NewsBusy);

  // Just retrieved: not due again, unless forced; the force covers one run.
  GetNewsLoad(window, f.seams);
  // The list grows over all runs: still 2 after the run that was not due, 4 once the forced run
  // has handed over both groups again.
  EXPECT_EQ(f.seams.downloads.size(), 2u);
  St().incoming.ForceNewsRetrieval = true;
  GetNewsLoad(window, f.seams);
  EXPECT_EQ(f.seams.downloads.size(), 4u) << f.Log() << St().ErrorLog;
  EXPECT_FALSE(St().incoming.ForceNewsRetrieval);
}

// Connects the control and waits for the connection or its failure.
int ConnectAndWait(NntpClient& control, GetNews& window, int port) {
  // Set back before each attempt, or the failure of an earlier one would end the wait below at
  // once.
  window.NewsState = NewsWaiting;
  window.NewsErrorText.clear();
  control.RemotePort = port;
  control.Connect("localhost");
  // Ends when the state leaves NewsWaiting, as on a failure, or when the control is connected and
  // has no command under way. Connected but busy still counts as waiting.
  while (window.NewsState == NewsWaiting &&
         (control.State() != nntp::prcConnected || control.Busy()))
    WaitForEvents();
  // Read before Quit, which takes the control back to disconnected; the caller wants the outcome
  // of the attempt.
  int state = control.State();
  control.Quit();
  while (control.State() != nntp::prcDisconnected) WaitForEvents();
  return state;
}

// socat's TLS listener in front of INN, with the given certificate.
bool StartTlsFront(test::ServerProcess& front, int port, const std::string& cert,
                   const std::string& key, const std::filesystem::path& log) {
  // socat does the TLS handshake and passes the plain bytes on to INN's port 119. With fork one
  // listener serves several connections, which the test needs as it connects to the same port
  // three times. verify=0 asks the client for no certificate.
  return front.Start(
      {"/usr/bin/socat",
       "OPENSSL-LISTEN:" + std::to_string(port) + ",bind=127.0.0.1,reuseaddr,fork,cert=" + cert +
           ",key=" + key + ",verify=0",
       "TCP:127.0.0.1:119"},
      port, log);
}

TEST_F(NewsOnInn, ImplicitTlsTrustedOnceByTheUserNeverForAnotherHost) {
  // One store serves both halves, so the second half runs with the first server's entry already in
  // it.
  SettingsTrustStore store;
  {
    test::ServerProcess front;
    int port = test::FreePort();
    ASSERT_TRUE(
        StartTlsFront(front, port, Cert("cert.pem"), Cert("key.pem"), f.fx.dir / "socat.log"))
        << front.Log();
    QtNntpSocket socket;  // the system's authorities only: the certificate is self-signed
    NntpClient control(socket, St().timers);
    control.tlsMode = nntp::TlsMode::Implicit;
    control.trustStore = &store;
    control.ui = &f.fx.ui;
    GetNews window(control);

    // Answering No must fail the connection and leave the stored list empty, so that the next
    // attempt asks again.
    f.fx.ui.msgBoxAnswers = {mb::No};
    EXPECT_EQ(ConnectAndWait(control, window, port), nntp::prcDisconnected);
    EXPECT_EQ(window.NewsState, NewsFailed);
    EXPECT_NE(window.NewsErrorText.find("TLS"), std::string::npos) << window.NewsErrorText;
    EXPECT_EQ(St().PData[PD::TrustedCertificates], "");

    f.fx.ui.msgBoxAnswers = {mb::Yes};
    EXPECT_EQ(ConnectAndWait(control, window, port), nntp::prcConnected) << window.NewsErrorText;
    // Trusted for this server alone: host and port with the fingerprint.
    EXPECT_EQ(
        St().PData[PD::TrustedCertificates].rfind("localhost:" + std::to_string(port) + "=", 0),
        0u);

    EXPECT_EQ(ConnectAndWait(control, window, port), nntp::prcConnected) << window.NewsErrorText;
    // One question was answered No and one Yes. The third connection finds the stored entry and
    // adds none.
    EXPECT_EQ(f.fx.ui.Count("MsgBox"), 2);  // trusted: not asked again
  }
  // A certificate for another name, from an authority the client trusts: refused unasked.
  f.fx.dir.Write("both.pem",
                 test::FileText(Cert("cert.pem")) + test::FileText(Cert("wrongcert.pem")));
  test::ServerProcess front;
  int port = test::FreePort();
  ASSERT_TRUE(StartTlsFront(front, port, Cert("wrongcert.pem"), Cert("wrongkey.pem"),
                            f.fx.dir / "socat2.log"))
      << front.Log();
  // The wrong certificate is in the client's own authority list, so its issuer is accepted and the
  // host name is what remains to object to.
  QtNntpSocket socket({Cert("both.pem")});
  NntpClient control(socket, St().timers);
  control.tlsMode = nntp::TlsMode::Implicit;
  control.trustStore = &store;
  control.ui = &f.fx.ui;
  GetNews window(control);
  // A Yes is ready, so a question would let the connection through. The failed state and the
  // unchanged count of 2 show that none was asked.
  f.fx.ui.msgBoxAnswers = {mb::Yes};
  EXPECT_EQ(ConnectAndWait(control, window, port), nntp::prcDisconnected);
  EXPECT_EQ(window.NewsState, NewsFailed);
  EXPECT_NE(window.NewsErrorText.find("TLS"), std::string::npos);
  EXPECT_EQ(f.fx.ui.Count("MsgBox"), 2);
}

// Saved articles, positions, duplicates and split messages through a plain connection.
class FilingOnInn : public NewsOnInn {
 protected:
  void SetUp() override {
    NewsOnInn::SetUp();
    // A skip in the base SetUp returns from that function alone. Without this check the setup
    // would go on with no server running.
    if (IsSkipped()) return;
    ASSERT_TRUE(inn.UseTls(Cert("cert.pem"), Cert("key.pem")));  // INN offers STARTTLS
    auto& st = St();
    for (int n : {297, 461, 464, 466, 467, 476}) st.LangText[n] = "L" + std::to_string(n);
    for (const char* d : {"Multi", "Trash/Spam", "Inbox"}) fs::create_directories(mail / d);
    // With the duplicate index on, an article posted to two groups is saved from the first and
    // passed over in the second.
    st.Cnf[CnfSec::Retrieval][CnfRetrieval::NewsDuplicateIndex] = "1";
    f.Col(NewsCol::Server) = "127.0.0.1";
  }
  // Does one run with a new socket, control and window, so what a later run knows comes from the
  // state and the files. The profile would not be due again so soon, hence the force, which is
  // used up by each run.
  void RunOnce() {
    QtNntpSocket socket({Cert("cert.pem")});
    NntpClient control(socket, St().timers);
    GetNews window(control);
    St().incoming.ForceNewsRetrieval = true;
    GetNewsLoad(window, seams);
    GetNewsUnload();
  }
  // Reads the message files alone, so the index file in the same folder is not counted as an
  // article.
  std::vector<std::string> Texts(const fs::path& folder) {
    std::vector<std::string> texts;
    for (const auto& p : ListMatching(folder, "*.ML0")) texts.push_back(test::FileText(p));
    return texts;
  }
  // The base class has built f by now, so its folder can be used here. These seams really save
  // articles, unlike the recording ones in f.
  fs::path mail = f.fx.dir / "mail", news = f.fx.dir / "news";
  NewsRetrievalSeams seams;
};

// One of three parts of a split message. Parts belong together by the same id, and number gives
// their place in the whole.
std::string Partial(const std::string& group, const std::string& id, int n) {
  return "From: Alice <alice@zorvel.test>\nNewsgroups: " + group + "\nSubject: Partial Message (" +
         std::to_string(n) + "/3)\nContent-Type: message/partial; id=\"" + id +
         "\"; number=" + std::to_string(n) + "; total=3\n\n" + "part " + std::to_string(n) + "\n";
}

TEST_F(FilingOnInn, SavesOncePositionsAndSplitMessages) {
  std::string a = InnServer::UniqueGroup("zvl.test."), b = InnServer::UniqueGroup("zvl.test.");
  ASSERT_TRUE(inn.NewGroup(a) && inn.NewGroup(b));
  const std::string id = InnServer::UniqueGroup("set.") + "@zorvel.test";
  // Group a gets articles 1 to 5 and group b gets two, the shared one first. That is why the
  // positions checked below end in 5 and 2.
  ASSERT_TRUE(inn.Post({Article(a, "hello one", "Alice <alice@zorvel.test>", 2),
                        Article(a + "," + b, "hello both", "Bob <bob@zorvel.test>", 1),
                        Partial(a, id, 1), Partial(a, id, 2), Partial(a, id, 3),
                        Article(b, "hello b", "Carol <carol@zorvel.test>", 1)}));
  f.Col(NewsCol::Newsgroups) = a + "\r\n" + b;
  f.Col(NewsCol::Target) = news.string();
  RunOnce();

  const auto texts = Texts(news);
  // "hello one", "hello both" and "hello b"; the three parts go to the Multi folder instead.
  ASSERT_EQ(texts.size(), 3u) << f.Log() << St().ErrorLog;  // the cross-post once
  int both = 0;
  for (const auto& t : texts) {
    // The articles were posted with bare line feeds. The saved files begin with a separator line
    // naming the server and use full line ends.
    EXPECT_EQ(t.rfind("From NNTP-Server@127.0.0.1 ", 0), 0u) << t;
    EXPECT_NE(t.find("\r\nNewsgroups: "), std::string::npos) << t;
    EXPECT_NE(t.find("\r\n\r\nline 0\r\n"), std::string::npos) << t;
    both += t.find("Subject: hello both\r\n") != std::string::npos;
  }
  EXPECT_EQ(both, 1);
  EXPECT_EQ(FileLines(test::FileText(news / "ZVL2NEW.IDX")).size(), 3u);
  EXPECT_EQ(Texts(mail / "Multi").size(), 3u);
  EXPECT_TRUE(seams.PartFiled());
  EXPECT_EQ(St().JobRequested[6], 1);
  const std::string positions = St().PData[PD::NewsPositionFirst];
  EXPECT_NE(positions.find(":127.0.0.1," + a + ",5"), std::string::npos) << positions;
  EXPECT_NE(positions.find(":127.0.0.1," + b + ",2"), std::string::npos) << positions;
  // Six articles: three saved in the news folder and three parts. The second copy of the shared
  // one is not counted.
  EXPECT_TRUE(f.Logged("news1:6 L465 6 L452")) << f.Log();

  // The second run asks for nothing.
  RunOnce();
  EXPECT_EQ(Texts(news).size(), 3u);
  EXPECT_TRUE(f.Logged("news1:0 L465 0 L452")) << f.Log();

  // A decryption pass joins the three parts into the Inbox.
  DecryptPendingMessages();
  const auto joined = Texts(mail / "Inbox");
  ASSERT_EQ(joined.size(), 1u) << St().ErrorLog;
  EXPECT_NE(joined[0].find("Subject: ---Assembled [3 parts]---\r\n"), std::string::npos);
  EXPECT_NE(joined[0].find("\r\npart 1\r\npart 2\r\npart 3\r\n"), std::string::npos) << joined[0];
  // The parts are gone once joined, so a later pass has nothing to join again.
  EXPECT_EQ(Texts(mail / "Multi").size(), 0u);
}

TEST_F(FilingOnInn, MailboxModeAppendsAndSetsSpamApart) {
  std::string c = InnServer::UniqueGroup("zvl.test.");
  ASSERT_TRUE(inn.NewGroup(c));
  // Written out by hand because the body needs a line starting with "From ", which a mailbox has
  // to escape.
  ASSERT_TRUE(inn.Post({"From: a@zorvel.test\nNewsgroups: " + c + "\nSubject: first\n\nFrom me\n",
                        Article(c, "buy now", "Spammer <s@zorvel.test>", 1),
                        Article(c, "third", "Bob <bob@zorvel.test>", 1)}));
  auto& st = St();
  // Matches the subject of the second article, which must go to the spam folder and not into the
  // mailbox.
  st.Cnf[CnfSec::Retrieval][CnfRetrieval::HeaderFilters] = "buy now";
  st.Cnf[CnfSec::Retrieval][CnfRetrieval::DecryptNew] = "1";
  st.Cnf[CnfSec::Retrieval][CnfRetrieval::PgpMessagesOnly] = "1";
  const fs::path mbox = news / "news.mbox";
  fs::create_directories(news);
  f.Col(NewsCol::Newsgroups) = c;
  f.Col(NewsCol::FolderMode) = "False";
  f.Col(NewsCol::Target) = mbox.string();
  RunOnce();
  const std::string text = test::FileText(mbox);
  EXPECT_EQ(text.rfind("From NNTP-Server@127.0.0.1 ", 0), 0u) << text;
  // After the escaped line come its own line end and three more, then at once the separator of the
  // third article. The spam between them leaves no trace.
  EXPECT_NE(text.find("\r\n\r\n>From me\r\n\r\n\r\n\r\nFrom NNTP-Server@127.0.0.1 "),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("buy now"), std::string::npos);
  EXPECT_EQ(Texts(mail / "Trash/Spam").size(), 1u);
  // Decryption of new messages is on but limited to PGP messages, and none of these three holds
  // one.
  EXPECT_EQ(st.DecryptQueueCount, 0);

  ASSERT_TRUE(inn.Post({"From: a@zorvel.test\nNewsgroups: " + c +
                        "\nSubject: sealed\n\n-----BEGIN PGP MESSAGE-----\nx\n"
                        "-----END PGP MESSAGE-----\n"}));
  RunOnce();
  ASSERT_EQ(st.DecryptQueueCount, 1) << f.Log() << st.ErrorLog;
  // A copy of just the new article is queued, never the mailbox.
  const std::string copy = test::FileText(st.DecryptQueue[0]);
  EXPECT_NE(copy.find("Subject: sealed\r\n"), std::string::npos) << copy;
  EXPECT_EQ(copy.find("Subject: first"), std::string::npos) << copy;
  // Any other file in the folder would be counted here too, so the queued copy has to lie
  // elsewhere.
  EXPECT_EQ(ListMatching(news, "*").size(), 1u);  // the mailbox alone, never moved
}

}  // namespace
}  // namespace zvl
