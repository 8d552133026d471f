/*
 * Drives ResolveChain, which replaces hops spelled "auto", in any letter case, with remailer names
 * directly in the hop list. It returns -1 when done, or the number, counted from 1, of the hop it
 * could not fill. The tests put configuration cells, remailer lines or a Mixmaster list into the
 * shared state, script the random draws where a pick matters, and then compare the changed hops.
 * With a hop count of 0 the call offers a list of candidates in a message box instead.
 */
#include <gtest/gtest.h>

#include "chain/chain_fixture.h"
#include "chain/chain_resolve.h"
#include "core/config_file.h"
#include "platform/scripted_random.h"
#include "support/fake_clipboard.h"

namespace zvl {
namespace {

using Hops = std::vector<std::string>;

class ResolveChainTest : public ::testing::Test, public test::ChainFixture {
 protected:
  ResolveChainTest() : use(draws) {}

  int Resolve(Hops& hops, const Hops& directives, int chainType = 0,
              const std::string& destination = "dest@x.y", long long size = 0,
              bool limits = false) {
    ChainResolveRequest q;
    q.hopCount = static_cast<int>(hops.size());
    q.chainType = chainType;
    q.destination = destination;
    q.messageSize = size;
    q.limitsEnabled = limits;
    return ResolveChain(hops, directives, q);
  }
  // Cypherpunk directives: forward to the next hop, the last one to the destination.
  static Hops Forwarding(std::size_t n) {
    // n must be at least 1, since back() on an empty list is undefined. Forwarding(3) gives two
    // $next lines and one $final line.
    Hops d(n, "Anon-To: $next\r\n");
    d.back() = "Anon-To: $final\r\n";
    return d;
  }
  void MixList(const std::string& text) {
    dir.Write("type2.lis", text);
    St().Cnf[CnfSec::Remailers][CnfRemailers::MixFolder] = dir.path().string();
    St().Cnf[CnfSec::Remailers][CnfRemailers::MixListFile] = "type2.lis";
  }
  void OnlyRemailers(std::initializer_list<std::pair<const char*, const char*>> lines) {
    // Emptied first, so that no remailer set up earlier can qualify beside the given ones.
    St().RString = {};
    std::size_t i = 0;
    for (auto& l : lines) St().RString[i++] = test::CapLine(l.first, l.second);
  }

  ScriptedRandom draws;  // an empty script draws 0: the first qualified remailer
  // Must stay below draws: it is then destroyed first and never refers to a source that is gone.
  ScopedRandomSource use;
};

TEST_F(ResolveChainTest, MinimumDistanceKeepsAutoHopsApart) {
  // A distance of 2 keeps a name out of the two hops on either side. Draws of 0 would pick alpha
  // each time, but hop 2 must avoid alpha, and hop 3 both alpha and beta.
  St().Cnf[CnfSec::Remailers][CnfRemailers::CpunkMinDistance] = "2";
  Hops hops = {"auto", "AUTO", "Auto"};
  EXPECT_EQ(Resolve(hops, Forwarding(3)), -1);
  // gamma is a middleman and may not be last.
  EXPECT_EQ(hops, (Hops{"alpha", "beta", "remixer"}));
  EXPECT_EQ(draws.drawn, 12);  // three discarded draws and one pick per hop

  St().Cnf[CnfSec::Remailers][CnfRemailers::CpunkMinDistance] = "0";
  hops = {"auto", "auto", "auto"};
  EXPECT_EQ(Resolve(hops, Forwarding(3)), -1);
  EXPECT_EQ(hops, (Hops{"alpha", "alpha", "alpha"}));
}

// A new installation starts from the shipped initial configuration: with its distances AUTO
// never puts one remailer on two neighbouring hops, even when every draw favours the same one.
TEST_F(ResolveChainTest, TheShippedSettingsNeverRepeatARemailerBackToBack) {
  // Reading the shipped file changes the live configuration, so the fixture's own is saved and put
  // back. Only the two distance cells are then carried over, and the result depends on them alone.
  const auto cnf = St().Cnf;
  ASSERT_EQ(ReadConfigFile(std::filesystem::path(ZVL_SOURCE_DIR) / "data" / "ZVLConf.NEW"), "");
  const auto shipped = St().Cnf[CnfSec::Remailers];
  St().Cnf = cnf;
  for (auto cell : {CnfRemailers::CpunkMinDistance, CnfRemailers::MixDistance})
    St().Cnf[CnfSec::Remailers][cell] = shipped[cell];
  MixList("mixa mixa@ex.org K1 2.0\r\nmixb mixb@ex.org K2 2.0\r\n");
  for (int chainType : {0, 1}) {
    Hops hops(4, "auto");
    const Hops directives = chainType == 0 ? Forwarding(4) : Hops(4, "");
    ASSERT_EQ(Resolve(hops, directives, chainType), -1) << chainType;
    for (std::size_t i = 1; i < hops.size(); ++i)
      EXPECT_NE(hops[i], hops[i - 1]) << "chain type " << chainType << ", hop " << i + 1;
  }
}

TEST_F(ResolveChainTest, FourthDrawPicksTheEntry) {
  draws.units = {0.9, 0.9, 0.9, 0.99};
  Hops hops = {"auto"};
  EXPECT_EQ(Resolve(hops, Forwarding(1)), -1);
  EXPECT_EQ(hops[0], "m3");  // floor(7 qualified * 0.99): gamma is a middleman
  // With 0.0 the index is 0, while any of the 0.9 draws would give floor(7 * 0.9) = 6, again m3.
  // Getting alpha therefore shows that the first three draws have no say.
  draws.units = {0.9, 0.9, 0.9, 0.0};
  hops = {"auto"};
  Resolve(hops, Forwarding(1));
  EXPECT_EQ(hops[0], "alpha");
}

TEST_F(ResolveChainTest, FirstFailingHopNumberLeavesEarlierHopsChanged) {
  St().Cnf[CnfSec::Remailers][CnfRemailers::CpunkMinDistance] = "2";
  // Named hops ahead count too: alpha at hop 2 is within the distance, so hop 1 becomes beta. Hop
  // 3 finds no candidate and the work stops there, which is why hop 4 still reads auto.
  Hops hops = {"auto", "alpha", "auto", "auto"};
  Hops directives = Forwarding(4);
  directives[2] = "Anon-To: $next\r\nInflate: 5\r\n";  // only alpha inflates, and alpha is too near
  EXPECT_EQ(Resolve(hops, directives), 3);
  EXPECT_EQ(hops, (Hops{"beta", "alpha", "auto", "auto"}));
}

TEST_F(ResolveChainTest, NoAutoHopsChangeNothing) {
  Hops hops = {"beta", "random", "alpha"};
  EXPECT_EQ(Resolve(hops, Forwarding(3)), -1);
  EXPECT_EQ(hops, (Hops{"beta", "random", "alpha"}));
  EXPECT_EQ(draws.drawn, 0);
}

TEST_F(ResolveChainTest, SizeLimitOfCypherpunkCandidates) {
  // klen20 allows 20480 bytes and the limit itself still fits. One byte more makes 20481 and rules
  // out the only remailer.
  OnlyRemailers({{"small", "cpunk pgp klen20"}});
  Hops hops = {"auto"};
  EXPECT_EQ(Resolve(hops, Forwarding(1), 0, "dest@x.y", 15480), -1);  // 15480 + 5000 = 20 × 1024
  EXPECT_EQ(hops[0], "small");
  hops = {"auto"};
  EXPECT_EQ(Resolve(hops, Forwarding(1), 0, "dest@x.y", 15481), 1);
}

TEST_F(ResolveChainTest, ReplyBlockLimitsHoldOnlyTheFirstAutoHop) {
  // Four draws per hop. A 0.99 takes the last candidate, so alpha at hop 1 was the only one left,
  // while hop 2, free of the limits, gets m3.
  draws.units = {0, 0, 0, 0.99, 0, 0, 0, 0.99};
  Hops hops = {"auto", "auto"};
  EXPECT_EQ(Resolve(hops, Forwarding(2), 0, "dest@x.y", 0, true), -1);
  EXPECT_EQ(hops, (Hops{"alpha", "m3"}));  // only alpha takes Max-Size
  // A named hop that offers " max " carries the limits itself.
  draws.units = {0, 0, 0, 0.99};
  hops = {"auto", "alpha"};
  EXPECT_EQ(Resolve(hops, Forwarding(2), 0, "dest@x.y", 0, true), -1);
  EXPECT_EQ(hops[0], "m3");
}

TEST_F(ResolveChainTest, MixmasterLastHopNeverMiddlemanAndPostsWhenAsked) {
  MixList("mixm mixm@ex.org K1 2.0 MN\r\nmixb mixb@ex.org K2 2.0\r\nmixp mixp@ex.org K3 2.0 N\r\n");
  // Without mixm two candidates remain, and floor(2 * 0.99) = 1 is the second. mixm has the N of a
  // posting remailer as well, but its M still bars it from the last hop.
  draws.units = {0, 0, 0, 0.99};
  Hops hops = {"auto"};
  EXPECT_EQ(Resolve(hops, {""}, 1), -1);
  EXPECT_EQ(hops[0], "mixp");  // mixm is a middleman
  hops = {"auto"};
  EXPECT_EQ(Resolve(hops, {""}, 1, "POST: alt.test"), -1);
  EXPECT_EQ(hops[0], "mixp");  // the only one that posts
  hops = {"auto", "auto"};
  draws.units = {0, 0, 0, 0.0};
  EXPECT_EQ(Resolve(hops, {"", ""}, 1), -1);
  EXPECT_EQ(hops[0], "mixm");  // a middleman is fine before the last hop
  OnlyRemailers({});
  MixList("mixm mixm@ex.org K1 2.0 MN\r\n");
  hops = {"auto"};
  EXPECT_EQ(Resolve(hops, {""}, 1), 1);
}

TEST_F(ResolveChainTest, ListModeOffersTheCandidatesForTheClipboard) {
  test::FakeClipboard clipboard;
  St().clipboard = &clipboard;
  // nopgp lacks pgp, and klen1 allows 1024 bytes, less than the 5000 added even to a message of
  // size 0, so two names are left.
  OnlyRemailers({{"alpha", "cpunk pgp"},
                 {"nopgp", "cpunk"},
                 {"small", "cpunk pgp klen1"},
                 {"beta", "cpunk pgp"}});
  St().RemStats[0] = {};
  Hops hops = {"auto"};
  ChainResolveRequest q;  // hop count 0
  // One answer per call: No leaves the clipboard alone, Yes writes the list once. Both calls
  // return -1.
  ui.msgBoxAnswers = {mb::No, mb::Yes};
  EXPECT_EQ(ResolveChain(hops, {}, q), -1);
  EXPECT_EQ(clipboard.writes, 0);
  EXPECT_EQ(ResolveChain(hops, {}, q), -1);
  const std::string lines = "     Alpha\r\n     Beta\r\n";
  EXPECT_EQ(clipboard.writes, 1);
  EXPECT_EQ(clipboard.text, lines);
  ASSERT_EQ(ui.asked.size(), 2u);
  EXPECT_EQ(ui.asked[0].text, "Cypherpunk:\r\r" + lines + "\rL269");
  EXPECT_EQ(ui.asked[0].style, mb::YesNo | mb::Information | mb::DefaultButton2);
  EXPECT_EQ(ui.asked[0].title, "L242");
  EXPECT_EQ(hops, (Hops{"auto"}));
}

}  // namespace
}  // namespace zvl
