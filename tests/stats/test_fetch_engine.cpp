#include <gtest/gtest.h>

#include <QTimer>

#include "fetch_fixture.h"
#include "stats/fetch_limits.h"
#include "stats/host_resolver.h"
#include "support/process_memory.h"

namespace zvl {
namespace {

using test::FetchFixture;
using test::ReadFile;
using test::TestServer;

// The pages every HTTP test serves.
void WriteSite(const test::TempDir& dir) {
  dir.Write("www/a.htm", "<html><body>page a</body></html>");
  dir.Write("www/index.html", "<html><body>index</body></html>");
  dir.Write("www/folder/index.html", "<html><body>folder index</body></html>");
}

// nginx: "/folder" without its "/" brings no document, "/old.htm" moves to "/a.htm".
constexpr char kLocations[] =
    "location = /folder { return 404; }\n"
    "location = /old.htm { return 301 /a.htm; }\n";

struct LoadCase {
  const char* name;
  std::string address;       // "{}" is the server's host and port
  std::string error;         // expected errorText, empty for success
  std::string content;       // a part of the document
  std::string finalAddress;  // the address written back ("{}" as above)
};

void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

std::string WithServer(std::string text, int port) {
  auto at = text.find("{}");
  if (at != std::string::npos) text.replace(at, 2, "127.0.0.1:" + std::to_string(port));
  return text;
}

class LoadDocumentTable : public testing::TestWithParam<LoadCase> {};

TEST_P(LoadDocumentTable, AgainstNginx) {
  FetchFixture f;
  WriteSite(f.fx.dir);
  TestServer server;
  ASSERT_TRUE(server.StartNginx(f.fx.dir / "www", kLocations)) << server.Log();
  const LoadCase& c = GetParam();
  std::string address = WithServer(c.address, server.port()), error;
  std::string file = f.Load(address, error);
  EXPECT_EQ(error, c.error);
  if (c.error.empty()) {
    ASSERT_FALSE(file.empty());
    EXPECT_NE(ReadFile(file).find(c.content), std::string::npos);
    EXPECT_EQ(address, WithServer(c.finalAddress, server.port()));
  } else {
    EXPECT_EQ(file, "");
  }
  EXPECT_FALSE(f.engine.FetchBusy());
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, LoadDocumentTable,
    testing::Values(
        LoadCase{"SingleWordRefused", "word", "L353", "", ""},
        LoadCase{"BareHostGetsSchemeAndSlash", "{}", "", "index", "http://{}/"},
        LoadCase{"UpperSchemeWithBackslashes", "HTTP:\\\\{}\\a.htm", "", "page a",
                 "http://{}/a.htm"},
        LoadCase{"FolderTriedAgainWithSlash", "http://{}/folder", "", "folder index",
                 "http://{}/folder/"},
        LoadCase{"RedirectGivesFinalAddress", "http://{}/old.htm", "", "page a", "http://{}/a.htm"},
        LoadCase{"NotFound", "http://{}/missing.htm", "L354 (HTTP 404 Not Found)", "", ""},
        LoadCase{"OtherSchemeRefused", "mailto:u@{}", "L353", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LoadDocument, PythonServerAndNormalizedCopy) {
  FetchFixture f;
  f.fx.dir.Write("www/list.txt", "one\ntwo\n");
  TestServer server;
  ASSERT_TRUE(server.StartHttp(f.fx.dir / "www")) << server.Log();
  std::string address = "127.0.0.1:" + std::to_string(server.port()) + "/list.txt", error;
  std::string file = f.engine.LoadDocument(address, false, true, error);
  ASSERT_FALSE(file.empty()) << error;
  EXPECT_EQ(ReadFile(file), "one\r\ntwo\r\n");
  EXPECT_EQ(std::filesystem::path(file).extension(), ".txt");
  EXPECT_EQ(std::filesystem::path(file).parent_path(), f.fx.dir / "work");
}

TEST(LoadDocument, LocalFileIsCopiedWhenNormalized) {
  FetchFixture f;
  auto page = f.fx.dir.Write("Stats.htm", "a\nb");
  std::string address = page.string() + "#top", error;
  std::string file = f.engine.LoadDocument(address, false, true, error);
  ASSERT_FALSE(file.empty()) << error;
  EXPECT_NE(file, page.string());
  EXPECT_EQ(ReadFile(file), "a\r\nb");
  EXPECT_EQ(ReadFile(page.string()), "a\nb");  // the page itself is untouched
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(f.fx.dir / "work"), {}), 1);

  address = (f.fx.dir / "missing.htm").string();
  EXPECT_EQ(f.engine.LoadDocument(address, false, true, error), "");
  EXPECT_EQ(error, "L66");
}

TEST(LoadDocument, BodyCutBeforeItsLengthIsNoDocument) {
  FetchFixture f;
  TestServer server;
  ASSERT_TRUE(server.StartRaw("cut")) << server.Log();
  std::string address = "http://127.0.0.1:" + std::to_string(server.port()) + "/p.htm", error;
  EXPECT_EQ(f.Load(address, error), "");
  EXPECT_EQ(error.substr(0, 4), "L354");
  EXPECT_TRUE(std::filesystem::is_empty(f.fx.dir / "cache"));  // nothing half stored
}

TEST(LoadDocument, StalledServerEndsAfterSixtySeconds) {
  FetchFixture f;
  f.UseManualTime();
  TestServer server;
  ASSERT_TRUE(server.StartRaw("stall")) << server.Log();
  std::string address = "http://127.0.0.1:" + std::to_string(server.port()) + "/p.htm", error;
  auto start = f.fx.clock.Now();
  EXPECT_EQ(f.Load(address, error), "");
  EXPECT_EQ(error, "L354");
  auto waited = std::chrono::duration_cast<std::chrono::seconds>(f.fx.clock.Now() - start);
  EXPECT_GE(waited.count(), 60);
  EXPECT_LT(waited.count(), 62);
  EXPECT_EQ(f.web.WebState(), 1);  // the transfer was stopped
}

TEST(LoadDocument, StopActionEndsTheWaitWithAnEmptyResult) {
  FetchFixture f;
  TestServer server;
  ASSERT_TRUE(server.StartRaw("stall")) << server.Log();
  std::string address = "http://127.0.0.1:" + std::to_string(server.port()) + "/p.htm", error;
  QTimer::singleShot(100, [&] { f.engine.Stop(); });
  EXPECT_EQ(f.Load(address, error), "");
  EXPECT_TRUE(St().stats.WebCancel);
  EXPECT_EQ(f.surface.status, "");
  EXPECT_FALSE(f.engine.FetchBusy());
}

TEST(LoadDocument, HttpsTrustsTheGivenCertificateAndChecksTheName) {
  FetchFixture f;
  WriteSite(f.fx.dir);
  ASSERT_TRUE(test::MakeTestCertificates(f.fx.dir.path()));
  auto cert = (f.fx.dir / "cert.pem").string(), key = (f.fx.dir / "key.pem").string();
  TestServer good, wrong, plain;
  ASSERT_TRUE(plain.StartHttp(f.fx.dir / "www")) << plain.Log();
  std::string down =
      "location = /down.htm { return 301 http://127.0.0.1:" + std::to_string(plain.port()) +
      "/a.htm; }\n";
  ASSERT_TRUE(good.StartNginx(f.fx.dir / "www", down, cert, key)) << good.Log();
  ASSERT_TRUE(wrong.StartNginx(f.fx.dir / "www", "", (f.fx.dir / "wrongcert.pem").string(),
                               (f.fx.dir / "wrongkey.pem").string()))
      << wrong.Log();
  f.web.AddTrustedCertificates(
      QSslCertificate::fromPath(QString::fromStdString(cert)) +
      QSslCertificate::fromPath(QString::fromStdString((f.fx.dir / "wrongcert.pem").string())));

  std::string address = "https://localhost:" + std::to_string(good.port()) + "/a.htm", error;
  std::string file = f.Load(address, error);
  ASSERT_FALSE(file.empty()) << error;
  EXPECT_NE(ReadFile(file).find("page a"), std::string::npos);

  address = "https://localhost:" + std::to_string(good.port()) + "/down.htm";
  EXPECT_EQ(f.Load(address, error), "");  // never from https down to http
  EXPECT_EQ(error.substr(0, 4), "L354");

  address = "https://localhost:" + std::to_string(wrong.port()) + "/a.htm";
  EXPECT_EQ(f.Load(address, error), "");
  EXPECT_NE(error.find("host"), std::string::npos) << error;
}

TEST(LoadDocument, ProxiesAreUsedWhereTheMarksSay) {
  FetchFixture f;
  WriteSite(f.fx.dir);
  TestServer site, proxyA, proxyB;
  ASSERT_TRUE(site.StartHttp(f.fx.dir / "www")) << site.Log();
  ASSERT_TRUE(proxyA.StartProxy()) << proxyA.Log();
  ASSERT_TRUE(proxyB.StartProxy()) << proxyB.Log();
  St().Cnf[CnfSec::Stats][CnfStats::ProxyA] = "http://127.0.0.1:" + std::to_string(proxyA.port());
  St().Cnf[CnfSec::Stats][CnfStats::ProxyB] =
      "http://127.0.0.1:" + std::to_string(proxyB.port()) + "/ignored";
  auto fetch = [&](const std::string& page) {
    std::string address = "http://127.0.0.1:" + std::to_string(site.port()) + "/" + page, error;
    std::string file = f.Load(address, error);
    EXPECT_FALSE(file.empty()) << page << ": " << error;
  };
  auto logged = [](const TestServer& proxy, const std::string& page) {
    return ReadFile((proxy.work() / "proxy.log").string()).find(page) != std::string::npos;
  };
  f.surface.marks = {true, false, false};  // a visit via A
  fetch("a.htm");
  f.surface.marks = {false, true, false};  // a visit via B
  fetch("index.html");
  f.surface.marks = {false, false, true};  // stats only: a visit goes direct...
  fetch("folder/index.html");
  f.surface.interactive = false;  // ...a retrieval through A
  fetch("folder/");
  f.surface.marks = {false, true, true};  // a retrieval with B checked: through B
  fetch("a.htm?b");
  EXPECT_TRUE(logged(proxyA, "/a.htm"));
  EXPECT_TRUE(logged(proxyB, "/index.html"));
  EXPECT_FALSE(logged(proxyA, "/folder/index.html"));
  EXPECT_TRUE(logged(proxyA, "/folder/ "));
  EXPECT_TRUE(logged(proxyB, "/a.htm?b"));
  EXPECT_FALSE(logged(proxyA, "/index.html"));

  St().Cnf[CnfSec::Stats][CnfStats::ProxyB] = "127.0.0.1:3128";
  std::string address = "http://127.0.0.1:" + std::to_string(site.port()) + "/a.htm", error;
  EXPECT_EQ(f.Load(address, error), "");
  EXPECT_EQ(error, "L364");
}

// A web client whose transfers end, with an error, as soon as events run: a refused
// connection, an error page or a page cut short on a fast machine.
class QuickEndingWeb : public WebClient {
 public:
  void SetEvents(WebClientEvents* events) override { events_ = events; }
  int WebGet(const std::string& address) override {
    std::string shown = address;
    int cancel = 0;
    events_->OnWebStatus(shown, cancel);
    events_->OnWebTransferStart();
    QTimer::singleShot(0, [this] {
      events_->OnWebError(1, "cut short");
      events_->OnWebTransferEnd();
    });
    return 0;
  }
  int WebState() const override { return 1; }
  bool WebDocumentReady() const override { return false; }
  bool WebBusy() const override { return false; }
  std::string WebDocumentFile() const override { return {}; }
  void WebSetProxy(const std::string&, int, bool) override {}
  void WebHostName(const std::string&) override {}
  bool WebHostResolving() const override { return false; }
  std::string WebHostAddress() const override { return "192.0.2.1"; }
  void WebHostPort(int) override {}
  void WebLocalMode(bool) override {}
  bool WebLocalMode() const override { return false; }
  void WebNetworkMode(bool) override {}
  void WebAutoImages(bool) override {}
  void WebAutoRedirect(bool) override {}
  void WebCacheFolder(const std::string&) override {}
  void WebCacheSize(int) override {}
  void SetColours(long, long, long) override {}
  void WebStop() override {}
  void WebReset() override {}
  void Refresh() override {}

 private:
  WebClientEvents* events_ = nullptr;
};

// A transfer that is over before the engine begins to wait is noticed at once, not at the time
// limit, and the fetch fails with its text.
TEST(LoadDocument, TransferEndedAtOnceIsNotWaitedFor) {
  FetchFixture f;
  f.UseManualTime();
  QuickEndingWeb web;
  FetchEngine engine(web, f.surface, f.finger);
  std::string address = "http://stats.example/rlist.txt", error;
  auto start = f.fx.clock.Now();
  EXPECT_EQ(engine.LoadDocument(address, false, true, error), "");
  EXPECT_EQ(error, "L354 (cut short)");
  EXPECT_LT(std::chrono::duration_cast<std::chrono::seconds>(f.fx.clock.Now() - start).count(), 5);
  EXPECT_FALSE(engine.FetchBusy());
}

// The memory this process holds, in megabytes.
long ResidentMegabytes() { return test::ProcStatusKb("VmRSS:") / 1024; }

struct FloodCase {
  const char* name;
  const char* mode;  // of raw-server
  bool finger;
};

void PrintTo(const FloodCase& c, std::ostream* os) { *os << c.name; }

class FloodTable : public testing::TestWithParam<FloodCase> {};

// A server that never stops sending: the fetch fails with its text once the document passes
// the limit, and the memory stays near it. (Should the limit not hold, the fetch is stopped
// once the process has grown by far more, so that the test fails without filling the machine.)
TEST_P(FloodTable, FailsAtTheLimitWithBoundedMemory) {
  const FloodCase& c = GetParam();
  FetchFixture f;
  St().LangText[891] = "L891";
  TestServer server;
  ASSERT_TRUE(server.StartRaw(c.mode)) << server.Log();
  std::string address = "http://127.0.0.1:" + std::to_string(server.port()) + "/stats.txt";
  if (c.finger) {
    f.finger.port = server.port();
    address = "finger:rlist@127.0.0.1";
  }
  const long before = ResidentMegabytes();
  long peak = before;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    peak = std::max(peak, ResidentMegabytes());
    if (peak - before > 300) f.engine.Stop();
  });
  watch.start(20);
  std::string error;
  EXPECT_EQ(f.engine.LoadDocument(address, false, true, error), "");
  watch.stop();
  EXPECT_EQ(error, std::string(c.finger ? "L357" : "L354") + " (L891 8)");
  EXPECT_LT(peak - before, 100) << "megabytes held by the fetch";
  EXPECT_TRUE(std::filesystem::is_empty(f.fx.dir / "cache"));
  EXPECT_TRUE(std::filesystem::is_empty(f.fx.dir / "work"));
}

INSTANTIATE_TEST_SUITE_P(Servers, FloodTable,
                         testing::Values(FloodCase{"EndlessHttpBody", "flood", false},
                                         FloodCase{"EndlessChunkedBody", "flood-chunked", false},
                                         FloodCase{"EndlessFingerAnswer", "flood-bare", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A name server that never answers.
struct StallingResolver : HostResolver {
  int lookups = 0, cancels = 0;
  void Lookup(const std::string&, Done) override { ++lookups; }
  void Cancel() override { ++cancels; }
};

// A host name is looked up while the program's events run on: a stalled name server holds
// up no window, the stop action ends the wait, and the time limit ends it with its text.
TEST(LoadDocument, StalledNameLookupKeepsTheProgramRunning) {
  StallingResolver names;  // outlives the clients that use it
  FetchFixture f;
  f.web.UseResolver(names);
  f.socket.UseResolver(names);
  for (std::string address : {"http://stats.example/rlist.txt", "finger:rlist@stats.example"}) {
    bool ran = false;
    St().stats.WebCancel = false;  // as a link or the URL box clears it
    QTimer::singleShot(50, [&] {
      ran = true;  // a timer of the window runs during the lookup
      f.engine.Stop();
    });
    std::string error;
    EXPECT_EQ(f.engine.LoadDocument(address, false, true, error), "") << address;
    EXPECT_TRUE(ran) << address;
    EXPECT_EQ(error, address[0] == 'h' ? "L354" : "L357") << address;
  }
  EXPECT_EQ(names.lookups, 2);
  EXPECT_GE(names.cancels, 2);

  f.UseManualTime();
  std::string address = "http://stats.example/rlist.txt", error;
  EXPECT_EQ(f.engine.LoadDocument(address, false, true, error), "");
  EXPECT_EQ(error, "L356");
  EXPECT_FALSE(f.engine.FetchBusy());
}

}  // namespace
}  // namespace zvl
