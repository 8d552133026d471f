// Dummy messages through the real chain engine: remailer keys in a throwaway GnuPG home, our
// mixmaste with real Mixmaster keys, the queue writer; the random draws that matter pinned.
#include "mainwin/dummy_messages.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <map>
#include <memory>

#include "chain/chain_fixture.h"
#include "core/main_window.h"
#include "core/program_clock.h"
#include "core/util_file.h"
#include "mainwin/queue_list.h"
#include "pgp/key_list.h"
#include "pgp/mix_list.h"
#include "platform/random.h"
#include "support/fake_main_window_view.h"
#include "support/gnupg_home.h"
#include "support/mix_packet_decoder.h"
#include "support/temp_dir.h"

namespace zvl::test {
namespace {

namespace fs = std::filesystem;

// The pinned values first, then the system's source: the chain engine and the queue writer
// draw as they like once the draws under test are taken.
class PinnedRandom : public RandomSource {
 public:
  std::deque<double> units;
  void Bytes(void* out, std::size_t n) override {
    if (units.empty()) return SystemRandom().Bytes(out, n);
    auto* p = static_cast<unsigned char*>(out);
    for (std::size_t i = 0; i < n; ++i) p[i] = static_cast<unsigned char>(Below(256));
  }
  std::uint32_t Below(std::uint32_t bound) override {
    return static_cast<std::uint32_t>(bound * Unit());
  }
  double Unit() override {
    if (units.empty()) return SystemRandom().Unit();
    const double r = units.front();
    units.pop_front();
    return r;
  }
};

GnupgHome& RemailerHome() {
  static std::unique_ptr<GnupgHome> home = [] {
    auto h = std::make_unique<GnupgHome>();
    for (const char* name : {"alpha", "beta", "gamma"})
      h->MakeKey(std::string("Remailer <") + name + "@ex.org>");
    return h;
  }();
  home->Activate();
  return *home;
}

class Dummies : public ::testing::Test, public ChainFixture {
 protected:
  Dummies() : home(RemailerHome()) {
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    ::unsetenv("MIXPATH");
    auto& s = St();
    LoadMainWindowModel();
    work = dir.path() / "work";
    queue = dir.path() / "Queue";
    const fs::path mix = dir.path() / "Mix";
    for (const auto& f : {work, queue, mix}) fs::create_directories(f);
    s.PData[PD::WorkFolder] = work.string();
    s.PData[PD::PgpBackEnd] = "1";
    s.PData[PD::DosWindowMode] = "0";
    s.Cnf[CnfSec::Global][CnfGlobal::WorkFolder] = work.string();
    s.Cnf[CnfSec::Global][CnfGlobal::QueueFolder] = queue.string();
    // Three remailers that take both chain types, with keys for both.
    s.RString = {};
    s.RemStats = {};
    s.RemStats[0][0] = "Last update: Mon 1 Jan 2024";
    s.RemStats[1][0] = "Last update: Tue 2 Jan 2024";
    std::string list, ring;
    std::size_t i = 0;
    for (const char* n : {"alpha", "beta", "gamma"}) {
      s.RString[i++] = CapLine(n, "cpunk mix pgp latent cut inflt");
      AddStats(0, StatsRow(n, "0:30", "99.0"));
      AddStats(1, StatsRow(n, "0:30", "99.0"));
      static std::map<std::string, MixTestKey> keys;
      if (!keys.count(n)) keys.emplace(n, MakeMixTestKey(n));
      const MixTestKey& k = keys.at(n);
      list += k.name + " " + k.address + " " + OsslHex(k.id) + " 2.0.4\r\n";
      ring += MixKeyBlock(k, OsslHex(k.id));
    }
    fs::copy_file(fs::path(ZVL_BIN_DIR) / "zvl2dos", dir.path() / "zvl2dos");
    fs::copy_file(fs::path(ZVL_BIN_DIR) / "mixmaste", mix / "mixmaste");
    dir.Write("Mix/type2.lis", list);
    dir.Write("Mix/pubring.mix", ring);
    s.Cnf[CnfSec::Remailers][CnfRemailers::MixFolder] = mix.string();
    s.Cnf[CnfSec::Remailers][CnfRemailers::MixListFile] = "type2.lis";
    DropMixListCache();
    LoadKeyList();
    for (int n : {0, 166, 197, 205, 215, 219, 316, 317, 319, 320, 321, 442})
      s.LangText[n] = "L" + std::to_string(n);
  }

  MainWindowModel& Main() { return *St().main; }
  // Send profile p (15 to 29): enabled or not, with Cypherpunk and/or Mixmaster dummies.
  void Profile(std::size_t p, bool enabled, bool cpunk, bool mix) {
    auto& row = St().UserProf[p];
    row[0] = enabled ? "1" : "0";
    row[1] = "P" + std::to_string(p);
    row[8] = cpunk ? "1" : "0";
    row[9] = mix ? "1" : "0";
  }
  std::vector<QueueEntry> Listed() {
    RefreshQueue();
    std::vector<QueueEntry> out;
    for (const auto& e : St().mainwin.QueueList)
      if (!e.FileName.empty()) out.push_back(e);
    return out;
  }
  std::string Peel(const std::string& layer) {
    const std::string head = "::\r\nEncrypted: PGP\r\n\r\n";
    auto r = home.Gpg({"--decrypt"}, layer.substr(std::min(head.size(), layer.size())));
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    return r.out;
  }

  GnupgHome& home;
  fs::path work, queue;
  PinnedRandom random;
  ScopedRandomSource useRandom{random};
};

TEST_F(Dummies, OneProfileWithBothTypesMakesTheDrawnCountOfEachThroughIt) {
  Profile(15, false, true, true);  // disabled: never chosen
  Profile(16, true, true, true);
  // Two Cypherpunk dummies, the first of three hops; then the Mixmaster count is drawn after
  // unpinned draws, so only its bounds are known.
  random.units = {0.99, 0.6, 0.3, 0.0, 0.55, 0.95};
  MakeDummyMessages(2);
  const auto listed = Listed();
  int cpunk = 0, mix = 0;
  for (const auto& e : listed) {
    EXPECT_EQ(e.Origin, "~Dummy~");
    EXPECT_EQ(e.Profile, "P16");
    const std::string packet = FileText(e.FileName + ".Q1");
    if (packet.rfind("::\r\nEncrypted: PGP", 0) == 0) {
      ++cpunk;
      EXPECT_NE(e.To.find("@ex.org"), std::string::npos) << e.To;  // the first hop
    } else {
      ++mix;
      EXPECT_NE(packet.find("-----BEGIN REMAILER MESSAGE-----"), std::string::npos);
      EXPECT_NE(e.To.find("@remailer.test"), std::string::npos) << e.To;
    }
  }
  EXPECT_EQ(cpunk, 2);
  EXPECT_LE(mix, 2);
  EXPECT_NEAR(St().KeepDate[2], SafeNow(), 1e-9);
  EXPECT_NE(Main().txtLog.find("L319 [L320]"), std::string::npos);
  EXPECT_EQ(St().StatusText, "");
  // Nothing is left in the work folder: bodies and packets are deleted.
  EXPECT_TRUE(fs::is_empty(work));
}

TEST_F(Dummies, AThreeHopCypherpunkDummyInflatesAllButItsLastHop) {
  Profile(15, true, true, false);
  random.units = {0.5, 0.6, 0.0, 0.0, 0.55, 0.95};  // one dummy, three hops, padding none, 5, 9
  MakeDummyMessages(2);
  const auto listed = Listed();
  ASSERT_EQ(listed.size(), 1u);
  // The first hop's layer: the way on to the second hop, inflated, padded by 0.
  const std::string first = Peel(FileText(listed[0].FileName + ".Q1"));
  EXPECT_EQ(first.rfind("::\r\nAnon-To: ", 0), 0u) << first.substr(0, 80);
  EXPECT_NE(first.find("Inflate: 10r\r\n"), std::string::npos) << first.substr(0, 200);
}

TEST(DummyDirectives, InflateOnAllHopsButTheLastAndPaddingOneToNineOrNone) {
  PinnedRandom random;
  ScopedRandomSource use(random);
  random.units = {0.0, 0.15, 0.95};
  EXPECT_EQ(DummyCpunkDirectives(0, 3), "Anon-To: $next\r\nInflate: 10r\r\n");
  EXPECT_EQ(DummyCpunkDirectives(1, 3), "Anon-To: $next\r\nInflate: 10r\r\n%%%%Garbage:1r\r\n");
  EXPECT_EQ(DummyCpunkDirectives(2, 3), "Anon-To: $final\r\n%%%%Garbage:9r\r\n");
}

TEST_F(Dummies, AWaitingDummyPostponesTheRunByAQuarterOfAnHour) {
  Profile(15, true, true, true);
  St().mainwin.QueueList[9] = QueueEntry{"/q/ABCD0001", "", 0, 0, "~Dummy~", 0, "1", "x@y"};
  MakeDummyMessages(2);
  EXPECT_NEAR(St().KeepDate[2], SafeNow() - 45.0 / 1440, 1e-9);
  EXPECT_TRUE(fs::is_empty(queue));
}

TEST_F(Dummies, DisableAutoFunctionsStopsTheRunAfterTheCurrentDummy) {
  Profile(15, true, true, true);
  random.units = {0.99, 0.0, 0.0, 0.0, 0.0};  // two Cypherpunk dummies of two hops
  // Checked while the first dummy is made (its log line comes first).
  test::FakeMainWindowView view;
  view.onRefresh = [] {
    if (St().main->txtLog.find("L319") != std::string::npos) St().main->mnuSuspendAuto = true;
  };
  St().mainView = &view;
  MakeDummyMessages(2);
  EXPECT_EQ(Listed().size(), 1u);
  EXPECT_NEAR(St().KeepDate[2], SafeNow(), 1e-9);
}

TEST_F(Dummies, FiveFailedResolutionsAreLoggedAndTheRunGoesOn) {
  Profile(15, true, true, false);
  St().RString = {};  // no remailer qualifies for any hop
  random.units = {0.99};
  MakeDummyMessages(2);
  EXPECT_TRUE(fs::is_empty(queue));
  const std::string& log = Main().txtLog;
  std::size_t n = 0;
  for (auto at = log.find("L316 [L320]"); at != std::string::npos;
       at = log.find("L316 [L320]", at + 1))
    ++n;
  EXPECT_EQ(n, 2u);  // one line per dummy
  EXPECT_NE(St().ErrorLog.find("L316 [L320]"), std::string::npos);
  EXPECT_TRUE(fs::is_empty(work));
}

}  // namespace
}  // namespace zvl::test
