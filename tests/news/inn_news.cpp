// The news run and the NNTP client against INN on 127.0.0.1, in groups of the test's own names.
#include <gtest/gtest.h>

#include "core/tls_trust.h"
#include "core/util.h"
#include "core/veskor.h"
#include "news/qt_nntp_socket.h"
#include "news_fixture.h"
#include "platform/qt_timer_backend.h"
#include "support/test_servers.h"

namespace zvl {
namespace {

using test::InnServer;
using test::NewsFixture;

std::string Article(const std::string& group, const std::string& subject, const std::string& from,
                    int lines) {
  std::string body;
  for (int i = 0; i < lines; ++i) body += "line " + std::to_string(i) + "\n";
  return "From: " + from + "\nNewsgroups: " + group + "\nSubject: " + subject +
         "\nLines: " + std::to_string(lines) + "\n\n" + body;
}

class NewsOnInn : public testing::Test {
 protected:
  void SetUp() override {
    test::NewsApp();
    std::string why;
    if (!inn.Start(why)) GTEST_SKIP() << why;
    ASSERT_TRUE(test::MakeTestCertificates(f.fx.dir.path()));
    St().clock = &system;   // real time: the server answers in its own time, and the
    St().timers = &timers;  // control's time-out ends a wait should it stop answering
    St().pump = [] { QCoreApplication::processEvents(); };
    St().idle = [] { QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20); };
  }
  std::string Cert(const std::string& name) { return (f.fx.dir / name).string(); }

  NewsFixture f;
  SystemClock system;
  QtTimerBackend timers;
  InnServer inn;
};

TEST_F(NewsOnInn, RunSelectsArticlesAndGoesOnAfterAMissingGroup) {
  ASSERT_TRUE(inn.UseTls(Cert("cert.pem"), Cert("key.pem")));  // the run goes through STARTTLS
  std::string a = InnServer::UniqueGroup("zvl.test."), b = InnServer::UniqueGroup("zvl.test.");
  ASSERT_TRUE(inn.NewGroup(a) && inn.NewGroup(b));
  char esub[256] = {};
  ASSERT_EQ(ksEncryptSubject("meeting", "secret key", esub), 0);
  ASSERT_TRUE(inn.Post({Article(a, "hello world", "Alice <alice@zorvel.test>", 3),
                        Article(a, esub, "Dave <dave@zorvel.test>", 2),
                        Article(a, "hello from spam", "Spammer <s@zorvel.test>", 2),
                        Article(a, "hello but long", "Alice <alice@zorvel.test>", 50),
                        Article(a, "unrelated", "Carol <carol@zorvel.test>", 1),
                        Article(a, "unrelated", "Bob <bob@zorvel.test>", 1),
                        Article(b, "hello b", "Bob <bob@zorvel.test>", 1)}));

  f.Col(NewsCol::Server) = "localhost:0";  // port 0 means the standard port 119
  f.Col(NewsCol::Newsgroups) = a + "\r\n\r\nzvl.no.such.group\r\n" + b;
  f.Col(NewsCol::SaveList) = "*hello*\r\nesub: meeting % secret key\r\nfrom: *carol*";
  f.Col(NewsCol::DontSaveList) = "From: *SPAMMER*";
  f.Col(NewsCol::LinesMin) = "1";
  f.Col(NewsCol::LinesMax) = "20";
  QtNntpSocket socket({Cert("cert.pem")});
  NntpClient control(socket, St().timers);
  GetNews window(control);
  double before = SafeNow();
  GetNewsLoad(window, f.seams);
  GetNewsUnload();

  ASSERT_EQ(f.seams.downloads.size(), 2u) << f.Log() << St().ErrorLog;
  EXPECT_EQ(f.seams.downloads[0], std::make_pair(a, std::string("1 2 5")));
  EXPECT_EQ(f.seams.downloads[1], std::make_pair(b, std::string("1")));
  EXPECT_TRUE(f.Logged("news1: L460: zvl.no.such.group")) << St().ErrorLog;
  EXPECT_TRUE(f.Logged("news1:0 L465 0 L452"));
  EXPECT_GE(St().KeepDate[4 + NewsFixture::row], before);
  EXPECT_EQ(control.State(), nntp::prcDisconnected);
  EXPECT_FALSE(St().NewsBusy);

  // Just retrieved: not due again, unless forced; the force covers one run.
  GetNewsLoad(window, f.seams);
  EXPECT_EQ(f.seams.downloads.size(), 2u);
  St().incoming.ForceNewsRetrieval = true;
  GetNewsLoad(window, f.seams);
  EXPECT_EQ(f.seams.downloads.size(), 4u) << f.Log() << St().ErrorLog;
  EXPECT_FALSE(St().incoming.ForceNewsRetrieval);
}

// Connects the control and waits for the connection or its failure.
int ConnectAndWait(NntpClient& control, GetNews& window, int port) {
  window.NewsState = NewsWaiting;
  window.NewsErrorText.clear();
  control.RemotePort = port;
  control.Connect("localhost");
  while (window.NewsState == NewsWaiting &&
         (control.State() != nntp::prcConnected || control.Busy()))
    WaitForEvents();
  int state = control.State();
  control.Quit();
  while (control.State() != nntp::prcDisconnected) WaitForEvents();
  return state;
}

// socat's TLS listener in front of INN, with the given certificate.
bool StartTlsFront(test::ServerProcess& front, int port, const std::string& cert,
                   const std::string& key, const std::filesystem::path& log) {
  return front.Start(
      {"/usr/bin/socat",
       "OPENSSL-LISTEN:" + std::to_string(port) + ",bind=127.0.0.1,reuseaddr,fork,cert=" + cert +
           ",key=" + key + ",verify=0",
       "TCP:127.0.0.1:119"},
      port, log);
}

TEST_F(NewsOnInn, ImplicitTlsTrustedOnceByTheUserNeverForAnotherHost) {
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

    f.fx.ui.msgBoxAnswers = {mb::No};
    EXPECT_EQ(ConnectAndWait(control, window, port), nntp::prcDisconnected);
    EXPECT_EQ(window.NewsState, NewsFailed);
    EXPECT_NE(window.NewsErrorText.find("TLS"), std::string::npos) << window.NewsErrorText;
    EXPECT_EQ(St().PData[PD::TrustedCertificates], "");

    f.fx.ui.msgBoxAnswers = {mb::Yes};
    EXPECT_EQ(ConnectAndWait(control, window, port), nntp::prcConnected) << window.NewsErrorText;
    EXPECT_EQ(St().PData[PD::TrustedCertificates].size(), 64u);

    EXPECT_EQ(ConnectAndWait(control, window, port), nntp::prcConnected) << window.NewsErrorText;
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
  QtNntpSocket socket({Cert("both.pem")});
  NntpClient control(socket, St().timers);
  control.tlsMode = nntp::TlsMode::Implicit;
  control.trustStore = &store;
  control.ui = &f.fx.ui;
  GetNews window(control);
  f.fx.ui.msgBoxAnswers = {mb::Yes};
  EXPECT_EQ(ConnectAndWait(control, window, port), nntp::prcDisconnected);
  EXPECT_EQ(window.NewsState, NewsFailed);
  EXPECT_NE(window.NewsErrorText.find("TLS"), std::string::npos);
  EXPECT_EQ(f.fx.ui.Count("MsgBox"), 2);
}

}  // namespace
}  // namespace zvl
