// The SMTP client against real servers on free loopback ports: OpenSMTPD (plain, a catch-all
// and one that refuses every recipient), OpenSMTPD behind socat for TLS from the first byte,
// aiosmtpd requiring STARTTLS, and a relay that cuts the connection inside the message.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <filesystem>

#include "core/pdata_cells.h"
#include "core/state.h"
#include "core/tls_trust.h"
#include "mail/qt_smtp_client.h"
#include "platform/clock.h"
#include "platform/qt_timer_backend.h"
#include "platform/qt_tls_socket.h"
#include "support/core_app.h"
#include "support/state_fixture.h"
#include "support/test_servers.h"

namespace zvl {
namespace {

namespace fs = std::filesystem;
using test::TestServer;

// Records every byte the client sends through the real socket.
class RecordingSocket : public TlsSocket {
 public:
  explicit RecordingSocket(TlsSocket& inner) : inner_(inner) {}
  void SetEvents(TlsSocketEvents* e) override { inner_.SetEvents(e); }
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
  TlsSocket& inner_;
};

struct Errors : SmtpEvents {
  std::vector<std::pair<int, std::string>> seen;
  void OnSmtpError(int code, const std::string& text) override { seen.emplace_back(code, text); }
  void OnSmtpProgress() override {}
};

// A message as the send loop hands it over: header lines, the blank line, then the body in
// pieces of at most 1024 characters.
struct Message {
  std::vector<std::string> recipients;
  std::string headers;  // CR LF line ends
  std::string body;
};

int SendMessage(SmtpClient& c, const Message& m) {
  if (int r = c.SmtpSetSender("sender@zorvel.test")) return r;
  for (const auto& to : m.recipients) c.SmtpAddRecipient(to);
  c.SmtpWriteData(m.headers);
  c.SmtpWriteData("\r\n");
  for (std::size_t i = 0; i < m.body.size(); i += 1024) c.SmtpWriteData(m.body.substr(i, 1024));
  return c.SmtpEndMessage();
}

// What a Maildir file holds of a message: from its first blank line on, the server's lines
// above it left out.
std::string BodyOf(const std::string& stored) {
  auto blank = stored.find("\n\n");
  return blank == std::string::npos ? std::string() : stored.substr(blank + 2);
}

// A body as a Maildir keeps it: LF line ends (a bare CR is a line end too), dot-stuffing
// undone, a line break after the last line.
std::string StoredForm(const std::string& body) {
  std::string out;
  for (std::size_t k = 0; k < body.size(); ++k) {
    if (body[k] == '\r') {
      out += '\n';
      if (k + 1 < body.size() && body[k + 1] == '\n') ++k;
    } else {
      out += body[k];
    }
  }
  if (!out.empty() && out.back() != '\n') out += '\n';
  return out;
}

class SmtpOnServers : public testing::Test {
 protected:
  void SetUp() override {
    test::CoreApp();
    auto& st = St();
    st.clock = &clock;
    st.timers = &timers;
    fx.pump.onPump = [] { QCoreApplication::processEvents(); };
    fx.pump.onWait = [] { QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20); };
    skipped = test::SmtpUnusable();
  }
  bool Certificates() { return test::MakeTestCertificates(fx.dir.path()); }
  std::string Cert() const { return (fx.dir / "cert.pem").string(); }
  std::string Key() const { return (fx.dir / "key.pem").string(); }
  std::unique_ptr<SmtpSession> Client(smtp::TlsMode mode = smtp::TlsMode::ByPort) {
    auto c = MakeQtSmtpClient(&timers, nullptr, nullptr, {Cert()});
    c->tlsMode = mode;
    c->timeoutMs = 20000;
    c->SetEvents(&errors);
    return c;
  }
  test::StateFixture fx;
  SystemClock clock;
  QtTimerBackend timers;
  Errors errors;
  std::string skipped;
};

#define SKIP_WITHOUT_SERVERS() \
  if (!skipped.empty()) GTEST_SKIP() << skipped

TEST_F(SmtpOnServers, OpenSmtpdStoresEveryRecipientsCopyByteForByte) {
  SKIP_WITHOUT_SERVERS();
  TestServer smtpd;
  ASSERT_TRUE(smtpd.StartSmtpd()) << smtpd.Log();
  const std::string line(1022, 'a');
  // Bodies of 0, 1024 and 1025 characters; dots that open lines (the last one opens the
  // second 1024-character piece), a bare LF and a bare CR.
  const std::vector<std::string> bodies = {"", std::string(1022, 'b') + "\r\n", line + "\r\n.",
                                           ".\r\n..x\r\nmid.dle\nbare lf\rbare cr\r\n" +
                                               line.substr(0, 1024 - 33 - 2) +
                                               "\r\n.second piece\r\n"};
  auto c = Client();
  ASSERT_EQ(c->SmtpConnect("127.0.0.1", smtpd.port()), 0) << smtpd.Log();
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    Message m{{"to" + std::to_string(i) + "@a.test", "cc" + std::to_string(i) + "@b.test"},
              "To: to@a.test\r\nSubject: body " + std::to_string(i) + "\r\n",
              bodies[i]};
    EXPECT_EQ(SendMessage(*c, m), 0) << i;
  }
  EXPECT_EQ(c->SmtpDisconnect(), 0);
  for (auto& e : errors.seen) ADD_FAILURE() << e.first << " " << e.second;

  auto stored = test::MaildirMessages(smtpd.Maildir(), 2 * bodies.size());
  ASSERT_EQ(stored.size(), 2 * bodies.size());
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    const std::string expect = StoredForm(bodies[i]);
    int copies = 0;
    for (const auto& s : stored) {
      if (s.find("Subject: body " + std::to_string(i) + "\n") == std::string::npos) continue;
      ++copies;
      EXPECT_EQ(BodyOf(s), expect) << "message " << i;
    }
    EXPECT_EQ(copies, 2) << "one copy per recipient of message " << i;
  }
}

TEST_F(SmtpOnServers, RefusedRecipientGivesTheServersTextAndDeliversNothing) {
  SKIP_WITHOUT_SERVERS();
  TestServer smtpd;
  ASSERT_TRUE(smtpd.StartSmtpd(false)) << smtpd.Log();
  auto c = Client();
  ASSERT_EQ(c->SmtpConnect("127.0.0.1", smtpd.port()), 0) << smtpd.Log();
  ASSERT_EQ(c->SmtpSetSender("sender@zorvel.test"), 0);
  c->SmtpAddRecipient("no-such-user@a.test");
  ASSERT_EQ(errors.seen.size(), 1u);
  EXPECT_EQ(errors.seen[0].first, 550);
  EXPECT_NE(errors.seen[0].second.find("Invalid recipient"), std::string::npos)
      << errors.seen[0].second;
  EXPECT_EQ(c->SmtpDisconnect(), 0);
  EXPECT_TRUE(test::MaildirMessages(smtpd.Maildir(), 0).empty());
}

TEST_F(SmtpOnServers, ConnectionCutInsideTheDataFailsAndTheNextTryDeliversOnce) {
  SKIP_WITHOUT_SERVERS();
  TestServer smtpd, relay;
  ASSERT_TRUE(smtpd.StartSmtpd()) << smtpd.Log();
  // The relay passes the server's answer to DATA and then breaks the connection.
  const std::string go = "354 Enter mail, end with \".\" on a line by itself\r\n";
  ASSERT_TRUE(relay.StartCutRelay(smtpd.port(), "DATA", static_cast<int>(go.size())));
  Message m{{"to@a.test"}, "Subject: cut\r\n", std::string(1023, 'x') + "\n" + "tail\r\n"};
  auto c = Client();
  ASSERT_EQ(c->SmtpConnect("127.0.0.1", relay.port()), 0) << smtpd.Log();
  EXPECT_NE(SendMessage(*c, m), 0);
  ASSERT_FALSE(errors.seen.empty());
  EXPECT_EQ(errors.seen[0].first, smtp::ErrConnect) << errors.seen[0].second;
  EXPECT_FALSE(c->Connected());

  errors.seen.clear();
  ASSERT_EQ(c->SmtpConnect("127.0.0.1", smtpd.port()), 0);
  EXPECT_EQ(SendMessage(*c, m), 0);
  EXPECT_EQ(c->SmtpDisconnect(), 0);
  auto stored = test::MaildirMessages(smtpd.Maildir(), 1);
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(BodyOf(stored[0]), StoredForm(m.body));
  EXPECT_EQ(test::MaildirMessages(smtpd.Maildir(), 2, 300).size(), 1u) << "delivered once";
}

TEST_F(SmtpOnServers, ImplicitTlsAndRequiredStartTlsDeliver) {
  SKIP_WITHOUT_SERVERS();
  ASSERT_TRUE(Certificates());
  TestServer smtpd, front, aio;
  ASSERT_TRUE(smtpd.StartSmtpd()) << smtpd.Log();
  ASSERT_TRUE(front.StartTlsFront(smtpd.port(), Cert(), Key())) << front.Log();
  ASSERT_TRUE(aio.StartStartTlsSmtp(Cert(), Key())) << aio.Log();
  Message m{{"to@a.test", "cc@b.test"}, "Subject: over tls\r\n", "secret body\r\n"};

  auto implicit = Client(smtp::TlsMode::Implicit);
  ASSERT_EQ(implicit->SmtpConnect("localhost", front.port()), 0) << front.Log();
  EXPECT_TRUE(implicit->Encrypted());
  EXPECT_EQ(SendMessage(*implicit, m), 0);
  EXPECT_EQ(implicit->SmtpDisconnect(), 0);
  EXPECT_EQ(test::MaildirMessages(smtpd.Maildir(), 2).size(), 2u);

  auto upgraded = Client(smtp::TlsMode::Required);
  ASSERT_EQ(upgraded->SmtpConnect("localhost", aio.port()), 0) << aio.Log();
  EXPECT_TRUE(upgraded->Encrypted());
  EXPECT_EQ(SendMessage(*upgraded, m), 0);
  EXPECT_EQ(upgraded->SmtpDisconnect(), 0);
  auto stored = test::MaildirMessages(aio.Maildir(), 1);
  ASSERT_EQ(stored.size(), 1u) << "aiosmtpd stores one file per message";
  EXPECT_NE(stored[0].find("X-RcptTo: to@a.test, cc@b.test"), std::string::npos) << stored[0];
  for (auto& e : errors.seen) ADD_FAILURE() << e.first << " " << e.second;
}

TEST_F(SmtpOnServers, TlsFailuresStopBeforeTheEnvelope) {
  SKIP_WITHOUT_SERVERS();
  ASSERT_TRUE(Certificates());
  TestServer smtpd, aio;
  ASSERT_TRUE(smtpd.StartSmtpd()) << smtpd.Log();
  ASSERT_TRUE(aio.StartStartTlsSmtp(Cert(), Key())) << aio.Log();

  // A server without STARTTLS where the port requires it.
  QtTlsSocket trusted{std::vector<std::string>{Cert()}};
  RecordingSocket rec{trusted};
  SmtpSession plain{rec, &timers};
  plain.SetEvents(&errors);
  plain.tlsMode = smtp::TlsMode::Required;
  EXPECT_EQ(plain.SmtpConnect("127.0.0.1", smtpd.port()), smtp::ErrTls);
  EXPECT_EQ(rec.written.find("MAIL"), std::string::npos);

  // A certificate no authority vouches for: refused until the user trusts it, once.
  QtTlsSocket bare;
  RecordingSocket rec2{bare};
  SmtpSession c{rec2, &timers};
  c.SetEvents(&errors);
  c.tlsMode = smtp::TlsMode::Required;
  EXPECT_EQ(c.SmtpConnect("localhost", aio.port()), smtp::ErrTls);
  EXPECT_EQ(rec2.written.find("MAIL"), std::string::npos);
  EXPECT_FALSE(c.Connected());

  SettingsTrustStore store;
  c.trustStore = &store;
  c.ui = &fx.ui;
  fx.ui.msgBoxAnswers = {mb::Yes};
  ASSERT_EQ(c.SmtpConnect("localhost", aio.port()), 0) << aio.Log();
  EXPECT_EQ(fx.ui.asked.size(), 1u);
  EXPECT_EQ(SendMessage(c, Message{{"to@a.test"}, "Subject: trusted\r\n", "x\r\n"}), 0);
  EXPECT_EQ(c.SmtpDisconnect(), 0);
  EXPECT_FALSE(St().PData[PD::TrustedCertificates].empty());
  EXPECT_EQ(test::MaildirMessages(aio.Maildir(), 1).size(), 1u);
}

}  // namespace
}  // namespace zvl
