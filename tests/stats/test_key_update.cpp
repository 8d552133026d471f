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
#include "support/mix_key_page.h"

namespace zvl {
namespace {

namespace fs = std::filesystem;
using test::ScriptedUi;
using test::TestServer;

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += (out.empty() ? "" : "\r\n") + l;
  return out;
}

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
    for (int n :
         {0,   4,   180, 181, 182, 355, 372, 382, 386, 387, 388, 389, 390, 391, 535, 536, 546,
          740, 741, 758, 759, 760, 900, 901, 902, 903, 904, 905, 906, 907, 908, 931, 932})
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

// A damaged key page (armour cut short, a line of garbage) brings no key: the box and the log
// say so with the page's address and GnuPG's reason, and no "import has ended" follows.
TEST_F(CpunkKeys, DamagedPageSaysNoKeyCameIn) {
  const std::string armour = remailers.Gpg({"--armor", "--export", one}).out;
  f.fx.dir.Write("www/bad.asc", armour.substr(0, armour.size() * 3 / 5) + "\n%%garbage%%\n");
  TestServer http;
  ASSERT_TRUE(http.StartHttp(f.fx.dir / "www")) << http.Log();
  const std::string address = Base(http) + "/bad.asc";
  St().Cnf[CnfSec::Stats][CnfStats::CpunkKeyPages] = address + "\r\n";
  TickSources(1);
  f.fx.ui.msgBoxAnswers = {mb::OK};
  Update(0);
  auto boxes = Asked("MsgBox");
  ASSERT_EQ(boxes.size(), 1u);
  const std::string head = "L907 " + address + "\r\n      ";
  ASSERT_EQ(boxes[0].text.rfind(head, 0), 0u) << boxes[0].text;
  const std::string reason = boxes[0].text.substr(head.size());
  EXPECT_FALSE(reason.empty());
  EXPECT_EQ(boxes[0].style, mb::OKOnly | mb::Exclamation);
  EXPECT_NE(Log().find("L907 " + address + ": " + reason), std::string::npos) << Log();
  EXPECT_FALSE(OnUserRing(one));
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
  // Only keys the Mixmaster program can use are offered: delta and epsilon get real ones.
  const test::MixPageKey delta = test::MakeMixPageKey("delta"),
                         epsilon = test::MakeMixPageKey("epsilon");
  const auto real = [&](std::string text) {
    for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
             {"DDDD4444", delta.id},
             {"d1d1d1d1d1d1d1d1", JoinLines(delta.body)},
             {"EEEE5555", epsilon.id},
             {"e1e1e1e1e1e1e1e1", JoinLines(epsilon.body)}})
      if (text.find(from) != std::string::npos) text.replace(text.find(from), from.size(), to);
    return text;
  };
  f.fx.dir.Write("www/type2.lis", real(MixFixture("remote-type2.lis")));
  f.fx.dir.Write("www/keys.mix", real(MixFixture("remote-keys.mix")));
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
  EXPECT_EQ(boxes[2].text, "1 L900");  // theta is never offered: Cancel ended the offers
  EXPECT_EQ(boxes[2].title, "Zorvel");

  std::string list = f.fx.dir.Read("mix/type2.lis");
  EXPECT_NE(list.find("delta delta@ex.org"), std::string::npos) << list;
  EXPECT_EQ(list.find("epsilon"), std::string::npos);
  EXPECT_EQ(list.find("beta"), std::string::npos);
  EXPECT_NE(list.find("gamma"), std::string::npos);
  EXPECT_NE(list.find("theta"), std::string::npos);
  EXPECT_NE(f.fx.dir.Read("mix/pubring.mix").find(delta.id), std::string::npos);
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

// Mixmaster pages served over plain HTTP into a Mixmaster folder of the test's own.
class MixKeyPages : public KeyUpdateTest {
 protected:
  MixKeyPages() {
    auto& cnf = St().Cnf[CnfSec::Remailers];
    cnf[CnfRemailers::MixFolder] = (f.fx.dir / "mix").string();
    cnf[CnfRemailers::MixListFile] = "type2.lis";
    cnf[CnfRemailers::MixKeyRingFile] = "pubring.mix";
    fs::create_directories(f.fx.dir / "mix");
    EXPECT_TRUE(http.StartHttp(f.fx.dir / "www")) << http.Log();
    listAddress = Base(http) + "/type2.lis";
    ringAddress = Base(http) + "/pubring.mix";
    St().Cnf[CnfSec::Stats][CnfStats::MixKeyPages] = listAddress + " ; " + ringAddress + "\r\n";
  }
  // The page: each remailer's list line, and its key block with that line above it.
  void Serve(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::string list, ring;
    for (const auto& [line, block] : entries) {
      list += line + "\n";
      ring += line + "\n\n" + block + "\n";
    }
    f.fx.dir.Write("www/type2.lis", list);
    f.fx.dir.Write("www/pubring.mix", ring);
  }
  static std::pair<std::string, std::string> Whole(const test::MixPageKey& k) {
    return {k.line, test::MixBlockText(k.id, k.body)};
  }

  TestServer http;
  std::string listAddress, ringAddress;
};

// Four remailers come in from a good page. Then the page gives the fourth a new key id whose
// block has three body lines of garbage and is cut short near its end, and brings a fifth. The
// damaged key is never offered: the fourth keeps its entry and key and mixmaste still builds a
// chain through it, while the report and the log name it and say why. Every question says the
// files did not come over HTTPS.
TEST_F(MixKeyPages, DamagedKeyNeverReplacesAWorkingKey) {
  std::vector<test::MixPageKey> keys;
  for (const char* name : {"r1", "r2", "r3", "r4", "r5"})
    keys.push_back(test::MakeMixPageKey(name));
  Serve({Whole(keys[0]), Whole(keys[1]), Whole(keys[2]), Whole(keys[3])});
  TickSources(1);
  f.fx.ui.timedAnswers = {{3, true, 0, false}};  // Yes To All
  f.fx.ui.msgBoxAnswers = {mb::OK};
  Update(1);
  auto timed = Asked("TimedMsgBox");
  ASSERT_EQ(timed.size(), 1u);
  EXPECT_EQ(timed[0].timed.message,
            "L906 " + listAddress + " ; " + ringAddress + "\r\rL182\r\r" + keys[0].line);
  auto boxes = Asked("MsgBox");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "4 L387");
  EXPECT_EQ(boxes[0].title, "Zorvel");
  EXPECT_EQ(boxes[0].style, mb::OKOnly | mb::Information);
  const std::string list = f.fx.dir.Read("mix/type2.lis"), ring = f.fx.dir.Read("mix/pubring.mix");

  const test::MixPageKey changed = test::MakeMixPageKey("r4", "2.0.5");
  std::vector<std::string> body = changed.body;
  for (std::size_t i = 2; i < 5; ++i) body[i] = "%% garbage %%";
  body.pop_back();
  body.back().resize(body.back().size() / 2);
  Serve({Whole(keys[0]),
         Whole(keys[1]),
         Whole(keys[2]),
         {changed.line, test::MixBlockText(changed.id, body)},
         Whole(keys[4])});
  f.fx.ui.asked.clear();
  TickSources(1);
  f.fx.ui.timedAnswers = {{1, true, 0, false}};  // r5: Yes
  f.fx.ui.msgBoxAnswers = {mb::OK};
  Update(1);
  timed = Asked("TimedMsgBox");
  ASSERT_EQ(timed.size(), 1u);
  EXPECT_NE(timed[0].timed.message.find(keys[4].line), std::string::npos);
  EXPECT_EQ(timed[0].timed.message.rfind("L906 ", 0), 0u);
  boxes = Asked("MsgBox");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "1 L900\r\n\r\nL901\r\n" + changed.line + "\r\n      L902");
  EXPECT_EQ(boxes[0].title, "Zorvel");
  EXPECT_EQ(boxes[0].style, mb::OKOnly | mb::Exclamation);
  EXPECT_NE(Log().find("L901 " + changed.line + ": L902 (" + listAddress + ")"), std::string::npos)
      << Log();
  EXPECT_EQ(f.fx.dir.Read("mix/type2.lis"), list + keys[4].line + "\r\n");
  EXPECT_EQ(f.fx.dir.Read("mix/pubring.mix").find(changed.id), std::string::npos);
  EXPECT_EQ(f.fx.dir.Read("mix/pubring.mix").rfind(ring, 0), 0u);
  std::string out;
  EXPECT_TRUE(test::MixmasteBuildsChain(f.fx.dir / "mix", 4, out)) << out;
}

// Both files over HTTPS at every step: the question comes without the warning.
TEST_F(MixKeyPages, FilesOverHttpsAskWithoutTheWarning) {
  ASSERT_TRUE(test::MakeTestCertificates(f.fx.dir.path()));
  const auto cert = (f.fx.dir / "cert.pem").string();
  TestServer nginx;
  ASSERT_TRUE(nginx.StartNginx(f.fx.dir / "www", "", cert, (f.fx.dir / "key.pem").string()))
      << nginx.Log();
  f.web.AddTrustedCertificates(QSslCertificate::fromPath(QString::fromStdString(cert)));
  const test::MixPageKey key = test::MakeMixPageKey("r1");
  Serve({Whole(key)});
  const std::string base = Base(nginx, "https", "localhost");
  St().Cnf[CnfSec::Stats][CnfStats::MixKeyPages] =
      base + "/type2.lis ; " + base + "/pubring.mix\r\n";
  TickSources(1);
  f.fx.ui.timedAnswers = {{1, true, 0, false}};
  f.fx.ui.msgBoxAnswers = {mb::OK};
  Update(1);
  auto timed = Asked("TimedMsgBox");
  ASSERT_EQ(timed.size(), 1u);
  EXPECT_EQ(timed[0].timed.message, "L182\r\r" + key.line);
  EXPECT_EQ(Asked("MsgBox").at(0).text, "1 L900");
}

}  // namespace
}  // namespace zvl
