#include <gtest/gtest.h>

#include <QSslCertificate>
#include <filesystem>

#include "core/main_window.h"
#include "core/state.h"
#include "core/util.h"
#include "fetch_fixture.h"
#include "pgp/key_transfer.h"
#include "platform/files.h"
#include "stats/key_update.h"
#include "support/gnupg_home.h"

namespace zvl {
namespace {

namespace fs = std::filesystem;
using test::ScriptedUi;
using test::TestServer;

std::string MixFixture(const std::string& name) {
  std::string bytes;
  EXPECT_TRUE(ReadFileBytes(fs::path(ZVL_SOURCE_DIR) / "tests/pgp/fixtures/mix" / name, bytes))
      << name;
  return bytes;
}

class KeyUpdateTest : public testing::Test {
 protected:
  KeyUpdateTest() {
    auto& st = St();
    for (int n : {0,   4,   181, 355, 372, 382, 386, 387, 389, 390, 391,
                  535, 536, 546, 740, 741, 758, 759, 760, 931, 932})
      st.LangText[n] = "L" + std::to_string(n);
    st.PData[PD::PgpBackEnd] = "1";
    LoadMainWindowModel();
  }
  void Update(int kind) { KeyUpdate(f.engine, f.web, f.surface).Run(kind); }
  // The source choice answered with the first `n` lines ticked.
  void TickSources(std::size_t n) {
    f.fx.ui.inputWindowAnswers.push_back({true, "", std::vector<bool>(n, true)});
  }
  std::string Base(const TestServer& s, const char* scheme = "http",
                   const char* host = "127.0.0.1") {
    return std::string(scheme) + "://" + host + ":" + std::to_string(s.port());
  }
  std::vector<ScriptedUi::Asked> Asked(const std::string& kind) const {
    std::vector<ScriptedUi::Asked> out;
    for (const auto& a : f.fx.ui.asked)
      if (a.kind == kind) out.push_back(a);
    return out;
  }
  std::string Log() const { return St().main->txtLog; }

  test::FetchFixture f;
};

// Two remailer keys published by their operators, and the user's own ring.
class CpunkKeys : public KeyUpdateTest {
 protected:
  CpunkKeys() {
    one = remailers.MakeKey("Remailer One <one@rem.example>");
    two = remailers.MakeKey("Remailer Two <two@rem.example>");
    f.fx.dir.Write("www/keys.asc", remailers.Gpg({"--armor", "--export"}).out);
    user.Activate();
  }
  bool OnUserRing(const std::string& fpr) const {
    return user.Gpg({"--list-keys", fpr}).exitStatus == 0;
  }

  test::GnupgHome remailers;
  test::GnupgHome user;
  std::string one, two;
};

// Keys over plain HTTP: the fingerprints are shown first and nothing comes in on No.
TEST_F(CpunkKeys, UnprotectedSourceImportsOnlyAfterYes) {
  TestServer http;
  ASSERT_TRUE(http.StartHttp(f.fx.dir / "www")) << http.Log();
  St().Cnf[CnfSec::Stats][CnfStats::CpunkKeyPages] = Base(http) + "/keys.asc ; a comment\r\n";

  TickSources(1);
  f.fx.ui.msgBoxAnswers = {mb::No};
  Update(0);
  auto boxes = Asked("MsgBox");
  ASSERT_EQ(boxes.size(), 1u);  // no report: nothing was imported
  EXPECT_NE(boxes[0].text.find("L758 " + Base(http) + "/keys.asc"), std::string::npos);
  EXPECT_NE(
      boxes[0].text.find("L759 " + FingerprintGroups(one) + "  Remailer One <one@rem.example>"),
      std::string::npos)
      << boxes[0].text;
  EXPECT_NE(boxes[0].text.find(FingerprintGroups(two)), std::string::npos);
  EXPECT_EQ(boxes[0].style, mb::YesNo | mb::Question | mb::DefaultButton2);
  EXPECT_FALSE(OnUserRing(one));
  EXPECT_FALSE(OnUserRing(two));
  EXPECT_EQ(Log().find("L740"), std::string::npos);

  f.fx.ui.asked.clear();
  TickSources(1);
  f.fx.ui.msgBoxAnswers = {mb::Yes, mb::OK};
  Update(0);
  boxes = Asked("MsgBox");
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1].text, "L386");
  EXPECT_EQ(boxes[1].title, "L382");
  EXPECT_TRUE(OnUserRing(one));
  EXPECT_TRUE(OnUserRing(two));
  EXPECT_NE(Log().find("L740 " + FingerprintGroups(one)), std::string::npos) << Log();
  EXPECT_NE(Log().find("L740 " + FingerprintGroups(two)), std::string::npos);
  EXPECT_FALSE(St().KeyUpdateBusy);
  EXPECT_FALSE(St().StatsBusy);
  // No throwaway GnuPG home is left in the work folder.
  for (const auto& e : fs::directory_iterator(f.fx.dir / "work"))
    EXPECT_EQ(e.path().filename().string().rfind("ZVLgpg", 0), std::string::npos) << e.path();

  // The same file again changes nothing on the ring: no question, the import still counts.
  f.fx.ui.asked.clear();
  TickSources(1);
  f.fx.ui.msgBoxAnswers = {mb::OK};
  Update(0);
  boxes = Asked("MsgBox");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "L386");
}

// A key already on the ring that the file brings with a new user id counts as changed.
TEST_F(CpunkKeys, ChangedKeyIsShownAsChanged) {
  remailers.GivePublicKeyTo(one, user);
  remailers.Gpg({"--quick-add-uid", one, "Remailer One <one@new.example>"});
  f.fx.dir.Write("www/keys.asc", remailers.Gpg({"--armor", "--export", one}).out);
  user.Activate();
  std::vector<ImportedKey> keys;
  std::string error;
  ASSERT_TRUE(PreviewKeyImport((f.fx.dir / "www/keys.asc").string(), (f.fx.dir / "work").string(),
                               keys, error))
      << error;
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].fingerprint, one);
  EXPECT_FALSE(keys[0].isNew);
  // The ring itself is untouched by the preview.
  EXPECT_EQ(user.Gpg({"--list-keys", one}).out.find("one@new.example"), std::string::npos);
}

// Over HTTPS the keys come in as they are; their fingerprints still reach the log.
TEST_F(CpunkKeys, HttpsSourceImportsWithoutTheQuestion) {
  ASSERT_TRUE(test::MakeTestCertificates(f.fx.dir.path()));
  auto cert = (f.fx.dir / "cert.pem").string();
  TestServer nginx;
  ASSERT_TRUE(nginx.StartNginx(f.fx.dir / "www", "", cert, (f.fx.dir / "key.pem").string()))
      << nginx.Log();
  f.web.AddTrustedCertificates(QSslCertificate::fromPath(QString::fromStdString(cert)));
  St().Cnf[CnfSec::Stats][CnfStats::CpunkKeyPages] =
      Base(nginx, "https", "localhost") + "/keys.asc\r\n";
  TickSources(1);
  f.fx.ui.msgBoxAnswers = {mb::OK};
  Update(0);
  auto boxes = Asked("MsgBox");
  ASSERT_EQ(boxes.size(), 1u) << (boxes.empty() ? "" : boxes[0].text);
  EXPECT_EQ(boxes[0].text, "L386");
  EXPECT_TRUE(OnUserRing(one));
  EXPECT_NE(Log().find("L740 " + FingerprintGroups(two)), std::string::npos) << Log();
}

// A plain HTTP source that redirects to HTTPS is not protected: its keys are shown first.
TEST_F(CpunkKeys, RedirectFromPlainHttpToHttpsStillAsks) {
  ASSERT_TRUE(test::MakeTestCertificates(f.fx.dir.path()));
  auto cert = (f.fx.dir / "cert.pem").string();
  TestServer https, plain;
  ASSERT_TRUE(https.StartNginx(f.fx.dir / "www", "", cert, (f.fx.dir / "key.pem").string()))
      << https.Log();
  ASSERT_TRUE(plain.StartNginx(
      f.fx.dir / "www",
      "location = /keys.asc { return 301 " + Base(https, "https", "localhost") + "/keys.asc; }\n"))
      << plain.Log();
  f.web.AddTrustedCertificates(QSslCertificate::fromPath(QString::fromStdString(cert)));
  St().Cnf[CnfSec::Stats][CnfStats::CpunkKeyPages] = Base(plain) + "/keys.asc\r\n";
  TickSources(1);
  f.fx.ui.msgBoxAnswers = {mb::No};
  Update(0);
  auto boxes = Asked("MsgBox");
  ASSERT_EQ(boxes.size(), 1u);
  // The question names the address the keys finally came from.
  EXPECT_NE(boxes[0].text.find("L758 " + Base(https, "https", "localhost") + "/keys.asc"),
            std::string::npos)
      << boxes[0].text;
  EXPECT_FALSE(OnUserRing(one));
  EXPECT_FALSE(OnUserRing(two));
}

// No key source is set (a new installation ships none): each kind says which box to fill, in
// a box and in the log, and neither offers an empty list nor sets a busy flag.
TEST_F(KeyUpdateTest, WithoutSourcesSaysWhichBoxToFillAndFetchesNothing) {
  auto& st = St();
  st.Cnf[CnfSec::Stats][CnfStats::CpunkKeyPages] = "";
  st.Cnf[CnfSec::Stats][CnfStats::MixKeyPages] = " \r\n";
  Update(0);
  Update(1);
  const auto boxes = Asked("TimedMsgBox");
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "L931");
  EXPECT_EQ(boxes[1].text, "L932");
  EXPECT_TRUE(Asked("AskInput").empty());
  EXPECT_NE(Log().find("L931"), std::string::npos);
  EXPECT_NE(Log().find("L932"), std::string::npos);
  EXPECT_FALSE(st.KeyUpdateBusy);
  EXPECT_FALSE(st.StatsBusy);
  EXPECT_EQ(f.surface.status, "");
}

TEST_F(KeyUpdateTest, CancelledChoiceSetsNoFlagAndFetchesNothing) {
  struct WatchingUi : ScriptedUi {
    bool busySeen = false;
    MultiInputAnswer AskInput(MultiInputRequest& r) override {
      busySeen = St().KeyUpdateBusy || St().StatsBusy;
      return ScriptedUi::AskInput(r);
    }
  } ui;
  St().ui = &ui;
  St().Cnf[CnfSec::Stats][CnfStats::CpunkKeyPages] = "http://127.0.0.1:1/keys.asc\r\n";
  ui.inputWindowAnswers.push_back({false, "", {true}});
  Update(0);
  ASSERT_EQ(ui.asked.size(), 1u);
  EXPECT_EQ(ui.asked[0].kind, "AskInput");
  EXPECT_EQ(ui.asked[0].title, "L546");
  EXPECT_FALSE(ui.busySeen);
  EXPECT_FALSE(St().KeyUpdateBusy);
  EXPECT_EQ(f.surface.status, "");
  St().ui = &f.fx.ui;
}

// Mixmaster list and key-ring pairs: merged with the answers of the key questions, a line
// without ";" or without its second address passed over, a failed source moved to the end,
// remailers no fetched list names offered for removal until Cancel.
TEST_F(KeyUpdateTest, MixmasterPairsMergeAndOfferRemovals) {
  auto& st = St();
  f.fx.dir.Write("www/type2.lis", MixFixture("remote-type2.lis"));
  f.fx.dir.Write("www/keys.mix", MixFixture("remote-keys.mix"));
  f.fx.dir.Write("mix/type2.lis",
                 MixFixture("type2.lis") + "theta theta@ex.org 99999999 2.0.4\r\n");
  f.fx.dir.Write("mix/pubring.mix", MixFixture("pubring.mix"));
  auto& cnf = st.Cnf[CnfSec::Remailers];
  cnf[CnfRemailers::MixFolder] = (f.fx.dir / "mix").string();
  cnf[CnfRemailers::MixListFile] = "type2.lis";
  cnf[CnfRemailers::MixKeyRingFile] = "pubring.mix";
  TestServer http;
  ASSERT_TRUE(http.StartHttp(f.fx.dir / "www")) << http.Log();
  const std::string b = Base(http);
  const std::string good = b + "/type2.lis ; " + b + "/keys.mix", single = b + "/type2.lis",
                    failing = b + "/missing.lis;" + b + "/keys.mix", half = b + "/type2.lis;";
  st.Cnf[CnfSec::Stats][CnfStats::MixKeyPages] =
      good + "\r\n" + single + "\r\n" + failing + "\r\n" + half + "\r\n";

  TickSources(4);
  f.fx.ui.timedAnswers = {{1, true, 0, false},            // delta: new, Yes
                          {2, true, 0, false},            // epsilon: new, No
                          {1, true, 1, false}};           // the failed source: moved to the end
  f.fx.ui.msgBoxAnswers = {mb::Yes, mb::Cancel, mb::OK};  // beta removed, gamma: Cancel
  Update(1);

  auto timed = Asked("TimedMsgBox");
  ASSERT_EQ(timed.size(), 3u);
  EXPECT_EQ(timed[2].text.substr(0, timed[2].text.find("\r\n")), "L355 " + b + "/missing.lis");
  EXPECT_EQ(timed[2].timed.checkText, "L536");
  auto boxes = Asked("MsgBox");
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].text, "L390 beta L391\r\rbeta beta@ex.org BBBB2222 2.0.4 M");
  EXPECT_EQ(boxes[0].title, "L181");
  EXPECT_EQ(boxes[1].text.substr(0, 16), "L390 gamma L391\r");
  EXPECT_EQ(boxes[2].text, "1 L387");  // theta is never offered: Cancel ended the offers

  std::string list = f.fx.dir.Read("mix/type2.lis");
  EXPECT_NE(list.find("delta delta@ex.org"), std::string::npos) << list;
  EXPECT_EQ(list.find("epsilon"), std::string::npos);
  EXPECT_EQ(list.find("beta"), std::string::npos);
  EXPECT_NE(list.find("gamma"), std::string::npos);
  EXPECT_NE(list.find("theta"), std::string::npos);
  EXPECT_NE(f.fx.dir.Read("mix/pubring.mix").find("DDDD4444"), std::string::npos);
  EXPECT_EQ(st.Cnf[CnfSec::Stats][CnfStats::MixKeyPages],
            good + "\r\n" + single + "\r\n" + half + "\r\n" + failing + "\r\n");

  // Every key current now (epsilon refused again): no removal check, and "0" is reported.
  f.fx.ui.asked.clear();
  TickSources(1);
  f.fx.ui.timedAnswers = {{2, true, 0, false}};
  f.fx.ui.msgBoxAnswers = {mb::OK};
  Update(1);
  boxes = Asked("MsgBox");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "0 L387");
  EXPECT_EQ(Asked("TimedMsgBox").size(), 1u);
}

}  // namespace
}  // namespace zvl
