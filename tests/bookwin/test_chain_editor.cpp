/*
 * Drives the hop list of a book window through the handlers its controls call. lstRemailers holds
 * the shown lines plus an empty end line, RemDirect holds the directive text of the hop at the
 * same index, and lstRemailersIndex decides whether a chosen name renames a hop or appends one. A
 * test therefore sets the index first, calls the handler, then reads the BookDocument. The
 * expiration question, which is stored in the same document, is covered by a parameterized suite
 * and one test with the shipped language file.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "bookwin/bookwin_fixture.h"
#include "bookwin/chain_editor.h"
#include "core/language.h"

namespace zvl {
namespace {

constexpr char kDefault[] = "Anon-To: $final\r\nAnon-To: $next\r\n";

class ChainEditorTest : public ::testing::Test, public test::BookWinFixture {
 public:
  ChainEditorTest() : w(Open(0, SaveBookFile("a.BK", "", {{5, "True"}}))), d(*w->doc) {}
  // Appends hops by name (end line selected), each with its own directive text.
  void Chain(const std::vector<std::string>& names) {
    for (const auto& name : names) {
      // HopCount() is the index of the empty end line, where a chosen name adds a hop. With a hop
      // selected the same call would rename that hop.
      d.lstRemailersIndex = d.HopCount();
      RemailerChosen(*w, name);
      // Replaces the default directives, so that after a shift the text still tells which hop it
      // came from.
      d.RemDirect[static_cast<std::size_t>(d.HopCount() - 1)] = "X-" + name + ": 1\r\n";
    }
  }
  void Select(int line) {
    d.lstRemailersIndex = line;
    ChainListClick(*w);
  }
  // Must stay declared before d: members are initialized in declaration order, and d binds to the
  // document that w owns.
  std::unique_ptr<test::RecordingBookWindow> w;
  BookDocument& d;
};

TEST_F(ChainEditorTest, TheFirstHopOfANewBookTakesTheDefaultAndTheLatency) {
  d.dirty = false;
  d.cboLatent = "+2:00r";
  d.lstRemailersIndex = 0;  // the end line
  RemailerChosen(*w, "alpha  some stats");
  EXPECT_EQ(d.RemDirect[0], std::string(kDefault) + "Latent-Time: +2:00r\r\n");
  // The name is padded to 13 columns (5 letters and 8 blanks), then come three blanks and the
  // summary. The empty string is the end line, which is selected afterwards, ready for the next
  // hop.
  EXPECT_EQ(d.lstRemailers, (std::vector<std::string>{
                                "alpha" + std::string(8, ' ') + "   ;Latent-Time: +2:00r", ""}));
  EXPECT_EQ(d.lstRemailersIndex, 1);
  // The stored default stays free of the latency, which goes into the hop's own directives only.
  EXPECT_EQ(d.BKData[7], kDefault);
  EXPECT_TRUE(d.dirty);
}

TEST_F(ChainEditorTest, AddWithTheMiddleHopSelectedInsertsAutoAndShiftsTheDirectives) {
  Chain({"a", "b", "c"});
  d.cboLatent = "+5:00";
  Select(1);
  CmdRemailerClick(*w, 0);
  ASSERT_EQ(d.HopCount(), 4);
  EXPECT_EQ(d.lstRemailers[1].substr(0, 4), "AUTO");
  EXPECT_EQ(d.RemDirect[1], kDefault);  // AUTO takes no latency from the box
  EXPECT_EQ(d.RemDirect[2], "X-b: 1\r\n");
  EXPECT_EQ(d.RemDirect[3], "X-c: 1\r\n");
  EXPECT_EQ(d.lstRemailersIndex, 1);
}

TEST_F(ChainEditorTest, ChoosingWithAHopSelectedRenamesItAndMovesOn) {
  Chain({"a", "b"});
  Select(0);
  RemailerChosen(*w, "zeta");
  EXPECT_EQ(d.lstRemailers[0].substr(0, 5), "zeta ");
  // Renaming touches the name alone; the hop keeps the directives it had as "a".
  EXPECT_EQ(d.RemDirect[0], "X-a: 1\r\n");
  EXPECT_EQ(d.lstRemailersIndex, 1);
}

TEST_F(ChainEditorTest, TypingNamesTheNewHopAtEveryKeyRelease) {
  d.lstRemailersIndex = 0;
  EXPECT_TRUE(RemailerKeyUp(*w, "x"));
  EXPECT_EQ(d.HopCount(), 1);
  // Unlike a choice from the list, typing leaves the new hop selected. The next key release then
  // renames it instead of adding "xy" and "xyz" as further hops.
  EXPECT_EQ(d.lstRemailersIndex, 0);
  RemailerKeyUp(*w, "xy");
  RemailerKeyUp(*w, "xyz");
  EXPECT_EQ(d.HopCount(), 1);
  EXPECT_EQ(d.lstRemailers[0].substr(0, 4), "xyz ");
}

TEST_F(ChainEditorTest, TheEditorsOKStoresTheGarbageBehindItsMarker) {
  Chain({"a"});
  Select(0);
  ChainListDblClick(*w);
  ASSERT_TRUE(d.fraRemEditVisible);
  EXPECT_EQ(d.txtHeaders2, "X-a: 1\r\n");
  d.txtHeaders2 = "Null-To: x";
  d.cboGarbage = "10r";
  CmdRemEditClick(*w, 0);
  EXPECT_FALSE(d.fraRemEditVisible);
  // The edited text lacked a final CR LF and gets one, so that the marker starts a line of its
  // own.
  EXPECT_EQ(d.RemDirect[0], "Null-To: x\r\n%%%%Garbage:10r");
}

TEST_F(ChainEditorTest, CancelDropsTheEditAndTheEditorNeedsShowAdvanced) {
  Chain({"a"});
  Select(0);
  MnuRemEditClick(*w, 3);  // Edit Directives
  d.txtHeaders2 = "Changed: 1\r\n";
  CmdRemEditClick(*w, 1);
  EXPECT_FALSE(d.fraRemEditVisible);
  EXPECT_EQ(d.RemDirect[0], "X-a: 1\r\n");

  // With this option off, the double click that opened the editor in the previous test does
  // nothing.
  d.mnuOption[0] = false;
  ChainListDblClick(*w);
  EXPECT_FALSE(d.fraRemEditVisible);
  EXPECT_FALSE(EditDirectivesEnabled(*w));
}

TEST_F(ChainEditorTest, AMixmasterChainShowsSummariesOnTheLastHopOnly) {
  MnuRTypeClick(*w);
  ASSERT_EQ(d.chainType, 1);
  // Set after the type switch and before the first hop is chosen, so that the hops start out with
  // this latency.
  d.BKData[8] = "Latent-Time: +1:00\r\n";
  for (const char* name : {"m1", "m2", "m3"}) {
    d.lstRemailersIndex = d.HopCount();
    RemailerChosen(*w, name);
  }
  EXPECT_EQ(d.lstRemailers[0], "m1");
  EXPECT_EQ(d.lstRemailers[1], "m2");
  EXPECT_NE(d.lstRemailers[2].find(";Latent-Time: +1:00"), std::string::npos);
  // On a hop before the last one the editor still opens, but its text box and its second button
  // are disabled; button 0 closes it.
  Select(1);
  EXPECT_FALSE(LatencyEnabled(*w));
  ChainListDblClick(*w);
  EXPECT_FALSE(d.txtHeaders2Enabled);
  EXPECT_FALSE(d.cmdRemEditEnabled[1]);
  CmdRemEditClick(*w, 0);
  Select(2);
  EXPECT_TRUE(LatencyEnabled(*w));
  // Removes the selected last hop. m2 moves up to be the last and now has to show the summary that
  // it lacked before.
  CmdRemailerClick(*w, 1);
  EXPECT_EQ(d.HopCount(), 2);
  EXPECT_NE(d.lstRemailers[1].find(";Latent-Time: +1:00"), std::string::npos);
}

TEST_F(ChainEditorTest, TheTypeSwitchEmptiesTheChainAndRefillsThePicker) {
  Chain({"a", "b"});
  d.BKData[0] = "3";
  // Forgets what was recorded so far, so that the check below sees just the section the switch
  // itself asks for.
  w->sections.clear();
  d.dirty = false;
  MnuRTypeClick(*w);
  EXPECT_EQ(d.HopCount(), 0);
  EXPECT_EQ(d.RemDirect[0], "");
  EXPECT_EQ(d.BKData[1], " 1");
  EXPECT_EQ(d.BKData[0], "1");
  EXPECT_EQ(d.lblAddRemailer, "L80:");
  EXPECT_EQ(w->sections, std::vector<std::string>{"Remailers"});
  EXPECT_TRUE(d.dirty);
}

TEST_F(ChainEditorTest, FiveClicksOnTheChainCountComeBackToOne) {
  std::vector<std::string> shown;
  for (int i = 0; i < 5; ++i) {
    LblChainsClick(*w);
    shown.push_back(d.lblChains);
  }
  // The count starts at 1, so four clicks reach 5 and the fifth wraps round. At 1 the label is not
  // bold.
  EXPECT_EQ(shown, (std::vector<std::string>{"Chains: 2", "Chains: 3", "Chains: 4", "Chains: 5",
                                             "Chains: 1"}));
  EXPECT_FALSE(d.lblChainsBold);
}

struct ExpireCase {
  const char* name;
  const char* answer;
  const char* stored;
  bool checked;
  const char* caption;
};
// GoogleTest finds this by argument-dependent lookup and prints the case name on a failure instead
// of the raw bytes of the struct.
void PrintTo(const ExpireCase& c, std::ostream* os) { *os << c.name; }

class ExpireTest : public ::testing::TestWithParam<ExpireCase>, public test::BookWinFixture {};

TEST_P(ExpireTest, Answer) {
  const auto& c = GetParam();
  auto w = Open(0, SaveBookFile("a.BK"));
  ui.inputAnswers = {{true, c.answer}};
  MnuExpireClick(*w);
  EXPECT_EQ(w->doc->BKData[9], c.stored);
  EXPECT_EQ(w->doc->mnuExpire, c.checked);
  EXPECT_EQ(w->doc->mnuExpireCaption, c.caption);
}

// The number is hours (the hops' Max-Date is given in hours): the shipped prompt says so.
TEST_F(ChainEditorTest, ExpirationAsksForHours) {
  // The copy has to be in place before LoadLanguageFile runs; the test then sees the shipped
  // prompt text.
  std::filesystem::copy_file(std::filesystem::path(ZVL_SOURCE_DIR) / "data" / "ZVLL-en.DAT",
                             dir / "ZVLL-en.DAT");
  LoadLanguageFile();
  ui.inputAnswers = {{true, "3"}};
  MnuExpireClick(*w);
  ASSERT_EQ(ui.asked.size(), 1u);
  const std::string& prompt = ui.asked[0].text;
  EXPECT_NE(prompt.find("hours"), std::string::npos) << prompt;
  EXPECT_EQ(prompt.find("day"), std::string::npos) << prompt;
  EXPECT_EQ(d.BKData[9], "3");
}

// "-3" loses its sign, and the caption shows the stored 3 in brackets. "abc" is stored as 0, which
// unchecks the menu item and leaves the caption bare.
INSTANTIATE_TEST_SUITE_P(
    ChainEditor, ExpireTest,
    ::testing::Values(ExpireCase{"MinusThreeStoresThree", "-3", "3", true, "L267  [3]"},
                      ExpireCase{"NotANumberSwitchesOff", "abc", "0", false, "L267"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zvl
