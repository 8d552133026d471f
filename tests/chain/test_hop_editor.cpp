/*
 * Drives the hop editor through a plain controls struct: a test builds a chain list, lets an
 * update or show call fill the fields from the selected hop, and checks text, enabled flags,
 * caption and focus. Edits travel back through a commit, which rewrites both the directive text
 * and the hop's list line. Settings, remailer lists and statistics come from the shared state
 * behind St(), so a test has to set them before the call that reads them. The last tests check the
 * picker items built from the same data.
 */
#include <gtest/gtest.h>

#include "chain/chain_fixture.h"
#include "chain/hop_editor.h"
#include "chain/hop_text.h"

namespace zvl {
namespace {

using Focus = HopEditorControls::Focus;

class HopEditorTest : public ::testing::Test, public test::ChainFixture {
 public:
  HopEditorTest() {
    // Gives the not-found text a recognisable value, so tests can tell it from capabilities when
    // it turns up in txtCaps.
    St().LangText[LangId::NoRemailerInformation] = "L73";
    auto& c = St().Cnf[CnfSec::Remailers];
    // Limits for chain type 0: minimum uptime in 10, maximum latency in 11, minimum distance in
    // 12.
    c[10] = "90", c[11] = "2:00", c[12] = "2";
    // Limits for chain type 1. Uptime is in 17 and latency in 16, the reverse of the order used
    // for type 0, so the two groups can't be read with one fixed offset.
    c[17] = "95", c[16] = "4:00", c[18] = "3";
  }
  // A chain of hop lines and the trailing empty item, with hop `selected` selected.
  static HopEditorControls Chain(std::initializer_list<const char*> hops, int selected) {
    // The index is zero-based. Passing the number of hops selects the trailing empty item, which
    // the "(1 of 3)" style of caption doesn't count.
    HopEditorControls w;
    w.lstRemailers.assign(hops.begin(), hops.end());
    w.lstRemailers.emplace_back();
    w.lstRemailersIndex = selected;
    return w;
  }
  // Writes the list file first and then points the settings at its folder and name. Call it before
  // filling the editor or the picker for chain type 1.
  void MixList(const std::string& text) {
    dir.Write("type2.lis", text);
    St().Cnf[CnfSec::Remailers][CnfRemailers::MixFolder] = dir.path().string();
    St().Cnf[CnfSec::Remailers][CnfRemailers::MixListFile] = "type2.lis";
  }
};

TEST_F(HopEditorTest, EmptyItemDisablesAndClearsTheEditorAndCommitDoesNothing) {
  auto w = Chain({"alpha"}, 0);
  // Filling the editor from a real hop first leaves text and enabled controls behind, so the
  // second update has something to clear.
  UpdateHopEditor(w, "Latent-Time: 1:00\r\n%%%%Garbage:8", 0);
  EXPECT_EQ(w.lstRemailersTag, " 0");
  w.lstRemailersIndex = 1;
  UpdateHopEditor(w, "", 0);
  EXPECT_FALSE(w.txtRemEditEnabled || w.txtHeaders2Enabled || w.cboGarbageEnabled ||
               w.txtCapsEnabled || w.cmdRemEditEnabled[1] || w.cmdRemEditEnabled[2] ||
               w.lblGarbageEnabled || w.cboHeaders2Enabled);
  EXPECT_EQ(w.txtRemEdit + w.cboGarbage + w.txtHeaders2 + w.txtCaps, "");
  EXPECT_EQ(w.fraRemEditCaption, "[ - ]");
  EXPECT_EQ(w.lstRemailersTag, "");
  EXPECT_EQ(w.focus, Focus::RemailerList);
  std::string directives = "untouched";
  // Text in a header field would show up in the directives if the commit wrote anything while the
  // empty item is selected.
  w.txtHeaders2 = "X: y";
  CommitHopEdit(w, directives);
  EXPECT_EQ(directives, "untouched");
  EXPECT_EQ(w.lstRemailers[0], "alpha");
}

TEST_F(HopEditorTest, MixmasterMiddleHopsAreShownButNotEditableAndCommitNameOnly) {
  MixList("m1 m1@ex.org K1 2.0\r\nm2 m2@ex.org K2 2.0\r\nm3 m3@ex.org K3 2.0\r\n");
  // The first line carries a summary after its name, so the commit below can show that it is cut
  // back to the name.
  auto w = Chain({"m1              ;Latent-Time: 1:00", "m2", "m3"}, 0);
  UpdateHopEditor(w, "Latent-Time: 1:00\r\n%%%%Garbage:4", 1);
  EXPECT_FALSE(w.txtHeaders2Enabled || w.cboGarbageEnabled || w.cboHeaders2Enabled ||
               w.cmdRemEditEnabled[1] || w.cmdRemEditEnabled[2]);
  EXPECT_TRUE(w.txtRemEditEnabled && w.txtCapsEnabled);
  EXPECT_EQ(w.txtHeaders2, "Latent-Time: 1:00\r\n");
  EXPECT_EQ(w.cboGarbage, "4");
  EXPECT_EQ(w.focus, Focus::Unchanged);
  EXPECT_EQ(w.fraRemEditCaption, "[M1]  (1 of 3)");

  std::string directives;
  // The commit joins the two fields again: the header text, then the marker with the amount 4. The
  // list line doesn't get the summary, unlike a line in a chain of type 0.
  CommitHopEdit(w, directives);
  EXPECT_EQ(directives, "Latent-Time: 1:00\r\n%%%%Garbage:4");
  EXPECT_EQ(w.lstRemailers[0], "m1");

  w.lstRemailersIndex = 2;
  // A caret position other than 0 makes the reset visible. Index 2 is the last of three hops,
  // where headers and padding can be edited.
  w.txtHeaders2SelStart = 5;
  UpdateHopEditor(w, "Null: 1\r\n", 1);
  EXPECT_TRUE(w.txtHeaders2Enabled && w.cboGarbageEnabled && w.cmdRemEditEnabled[1] &&
              w.cmdRemEditEnabled[2]);
  EXPECT_EQ(w.txtHeaders2SelStart, 0);
  EXPECT_EQ(w.focus, Focus::HopHeaders);
  EXPECT_EQ(w.lstRemailersTag, " 2");
}

// One edit of the header and padding fields, with the directive text that the commit has to build
// from them.
struct CommitCase {
  const char* label;
  const char* headers;
  const char* padding;
  const char* directives;
};
void PrintTo(const CommitCase& c, std::ostream* os) { *os << c.label; }

class CommitHopEditTest : public HopEditorTest, public ::testing::WithParamInterface<CommitCase> {};

TEST_P(CommitHopEditTest, DirectiveTextAndListLine) {
  const auto& c = GetParam();
  auto w = Chain({"alpha"}, 0);
  UpdateHopEditor(w, "", 0);
  // The fields are changed after the update, because the update fills them from the directives and
  // would overwrite the edit.
  w.txtHeaders2 = c.headers;
  w.cboGarbage = c.padding;
  std::string directives;
  CommitHopEdit(w, directives);
  EXPECT_EQ(directives, c.directives);
  // The list line has to agree with the committed directives, so the expected line is formatted
  // from the same text instead of being spelled out per case.
  EXPECT_EQ(w.lstRemailers[0], FormatHopLine("alpha", c.directives, false));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommitHopEditTest,
    ::testing::Values(CommitCase{"padding_alone", "", "10r", "%%%%Garbage:10r"},
                      CommitCase{"headers_get_final_crlf_no_marker", "Latent-Time: 1:00", "",
                                 "Latent-Time: 1:00\r\n"},
                      CommitCase{"padding_trimmed", "Null: 1\r\n", "  16 ",
                                 "Null: 1\r\n%%%%Garbage:16"}));

TEST_F(HopEditorTest, AutomaticHopsShowTheLimitsOfTheirChainType) {
  auto w = Chain({"alpha", "AUTO", "beta"}, 1);
  // The last argument is the chain type. It picks the group of limits: 0 gives 90, 2:00 and 2,
  // while 1 below gives 95, 4:00 and 3 for the same list.
  ShowHopDetails(w, 1, 0);
  EXPECT_EQ(w.txtCaps, "Min Up%: 90\r\nMax Latent: 2:00\r\nMin Dist: 2\r\n");
  EXPECT_EQ(w.fraRemEditCaption, "[AUTO]  (2 of 3)");
  EXPECT_EQ(w.txtRemEdit, "AUTO");
  ShowHopDetails(w, 1, 1);
  EXPECT_EQ(w.txtCaps, "Min Up%: 95\r\nMax Latent: 4:00\r\nMin Dist: 3\r\n");
}

TEST_F(HopEditorTest, FoundRemailerShowsItsDirectoryEntryAndCapitalisedName) {
  auto w = Chain({"x", "beta            ;Latent-Time: 1:00", "y"}, 1);
  ShowHopDetails(w, 1, 0);
  EXPECT_EQ(w.fraRemEditCaption, "[Beta]  (2 of 3)");
  std::string row = test::StatsRow("beta", "0:30", "99.0");
  // The statistics row and the letters stand on the first line, the directory entry on the second.
  // The entry holds the one-line form of the capabilities, whereas txtCaps gets the grouped form.
  EXPECT_EQ(w.txtRemEdit, row + "  " + CapabilityLetters(" cpunk pgp latent ") +
                              "\r\n$remailer{\"beta\"} = \"<beta@ex.org> " +
                              NormalizeCaps(" cpunk pgp latent ", 0) + "\";");
  EXPECT_EQ(w.txtCaps, NormalizeCaps(" cpunk pgp latent ", 1));
}

TEST_F(HopEditorTest, UnknownHopKeepsItsWordAndShowsTheNotFoundText) {
  auto w = Chain({"Nowhere   ;Latent-Time: 1:00"}, 0);
  w.cboRemailer = {"AUTO", "Nowhereish  picker item"};
  ShowHopDetails(w, 0, 0);
  EXPECT_EQ(w.fraRemEditCaption, "[Nowhere]  (1 of 1)");
  EXPECT_EQ(w.txtCaps, "L73");
  EXPECT_EQ(w.txtRemEdit, "Nowhere");  // a picker item counts only when its first word is the same
  w.cboRemailer.push_back("Nowhere      some item");
  ShowHopDetails(w, 0, 0);
  EXPECT_EQ(w.txtRemEdit, "Nowhere      some item");
}

TEST_F(HopEditorTest, RemailerWithoutStatisticsRowIsPaddedTo55) {
  // This remailer has a capability line but no statistics row, so its name takes the place of the
  // row.
  St().RString[9] = test::CapLine("nostat", "cpunk pgp");
  auto w = Chain({"nostat"}, 0);
  ShowHopDetails(w, 0, 0);
  // The name has 6 characters and 49 blanks bring it to 55. Two blanks of separation make 57, and
  // the 13 capability letters follow.
  EXPECT_EQ(w.txtRemEdit.substr(0, 57 + 13),
            std::string("nostat") + std::string(49, ' ') + "  " + CapabilityLetters(" cpunk pgp "));
}

TEST_F(HopEditorTest, NymServerIsLookedUpAsConfigAtTheAccountsDomain) {
  St().RString[9] = "$remailer{\"nymsrv\"} = \"<config@nym.example> newnym\";";
  auto w = Chain({"nym-server"}, 0);
  w.cboNym = "me@nym.example";
  ShowHopDetails(w, 0, 0);
  EXPECT_EQ(w.fraRemEditCaption, "[Nymsrv]  (1 of 1)");
  w.cboNym = "nym.other";
  ShowHopDetails(w, 0, 0);
  EXPECT_EQ(w.txtCaps, "L73");
  EXPECT_EQ(w.fraRemEditCaption, "[nym-server]  (1 of 1)");
}

TEST_F(HopEditorTest, CypherpunkPickerListsStatisticsThenCapabilityLinesWithoutRandom) {
  St().RString[9] = "$remailer{\"nymsrv\"} = \"<config@nym.example> cpunk pgp newnym\";";
  St().RString[10] = test::CapLine("ta", "cpunk pgp");  // a name inside "beta"
  AddStats(0, test::StatsRow("nymstat", "0:10", "99.0"));
  St().RString[11] = "$remailer{\"nymstat\"} = \"<n@ex.org> cpunk pgp newnym\";";
  auto items = FillRemailerCombo(0);
  ASSERT_GE(items.size(), 2u);
  EXPECT_EQ(items.front(), "AUTO");
  // The name takes 13 columns, the history 12, and latency and uptime the next 11. That makes 36,
  // so the letters start in column 37.
  EXPECT_EQ(items[1],
            "Alpha        ++++++++++++  0:30  99 " +
                CapabilityLetters(
                    " cpunk pgp latent cut ek esub post test ext max hash rhop inflt klen1000 "));
  // Searching backwards from position 0 can match only at the start of an item, so this is a
  // prefix test.
  auto has = [&](const std::string& prefix) {
    for (const auto& i : items)
      if (i.rfind(prefix, 0) == 0) return true;
    return false;
  };
  EXPECT_TRUE(has("Nymsrv      "));  // a nym server without statistics row
  EXPECT_FALSE(has("Nymstat"));      // with one it is left out
  EXPECT_FALSE(has("Mixhyb"));       // no cpunk
  EXPECT_TRUE(has("Ta" + std::string(34, ' ')));
  EXPECT_FALSE(has("RANDOM"));
  // Starts at 1 because AUTO is a bare word without columns.
  for (std::size_t i = 1; i < items.size(); ++i) EXPECT_EQ(items[i].size(), 36u + 13u) << items[i];
}

TEST_F(HopEditorTest, UptimeHistoryPreferredKeepsTheLettersInColumn37) {
  St().Cnf[CnfSec::Books][CnfBooks::UptimeHistPreferred] = "1";
  SetStats("alpha", test::StatsRow("alpha", "0:30", "99.0", "uuuuuuuuuuuu", "llllllllllll"));
  // The uptime history is blank here, so the item falls back to the latency history even though
  // uptime is preferred.
  SetStats("beta", test::StatsRow("beta", "0:30", "99.0", "            ", "llllllllllll"));
  auto items = FillRemailerCombo(0);
  EXPECT_EQ(items[1].substr(0, 36), "Alpha        uuuuuuuuuuuu  0:30  99 ");
  EXPECT_EQ(items[2].substr(0, 36), "Beta         llllllllllll  0:30  99 ");
}

TEST_F(HopEditorTest, MixmasterPickerAddsListEntriesWithoutStatisticsAndEndsWithRandom) {
  MixList("m1 m1@ex.org K1 2.0\r\nzed zed@ex.org K9 2.0 M\r\n");
  // Gives m1 a row while it is also in the list. The count of four below proves that it appears
  // once, between AUTO and the entry for zed.
  AddStats(1, test::StatsRow("m1", "0:05", "99.0"));
  auto items = FillRemailerCombo(1);
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0], "AUTO");
  EXPECT_EQ(items[1].substr(0, 13), "M1           ");
  // The name and 33 blanks fill the 36 columns before the letters. The M at the end of the list
  // line supplies the middle capability.
  EXPECT_EQ(items[2], "Zed" + std::string(33, ' ') + CapabilityLetters(" mix middle "));
  EXPECT_EQ(items[3], "RANDOM");
}

}  // namespace
}  // namespace zvl
