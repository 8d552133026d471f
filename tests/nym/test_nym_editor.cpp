/*
 * Drives the nym editor through the calls its controls make and checks both the controls and the
 * book behind them. A chain is edited in the controls first and reaches book.Remailer and
 * book.AllDirect once SaveBlockControls has run, so the tests that read a chain from the book
 * store it beforehand. The parameterised table covers single edits of a chain; the separate tests
 * cover the list limit, the directive editor, switching, copying and clearing blocks, and the
 * account and option boxes. Questions take their answers from queues on ui, which have to be
 * filled before the call that asks.
 */
#include <gtest/gtest.h>

#include <functional>

#include "core/cnf_cells.h"
#include "nym_editor_fixture.h"

namespace zvl::test {
namespace {

class NymEditorTest : public ::testing::Test, public NymEditorFixture {
 protected:
  int Hops() const { return editor.LastLine(); }
};

// The probes of the editor, each from a fresh window showing an empty block 1.
struct EditorProbe {
  const char* name;
  std::function<void(NymEditor&)> act;
  std::vector<std::string> hops;        // Remailer(1, h) after storing
  // May be shorter than hops: just the rows given here are compared, so an empty list leaves the
  // directives of that probe unchecked.
  std::vector<std::string> directives;  // AllDirect(1, h)
};
// A failing row reads as its name, not as the bytes of the probe.
void PrintTo(const EditorProbe& p, std::ostream* os) { *os << p.name; }

class EditorProbes : public ::testing::TestWithParam<EditorProbe>, public NymEditorFixture {};

TEST_P(EditorProbes, StoresTheChain) {
  GetParam().act(editor);
  editor.SaveBlockControls();
  const auto& p = GetParam();
  for (std::size_t h = 0; h < p.hops.size(); ++h)
    EXPECT_EQ(editor.book.Remailer[1][h], p.hops[h]) << "hop " << h;
  // The entry after the last expected hop must be empty, which catches a surplus hop that the loop
  // above would pass over.
  EXPECT_EQ(editor.book.Remailer[1][p.hops.size()], "");
  for (std::size_t h = 0; h < p.directives.size(); ++h)
    EXPECT_EQ(editor.book.AllDirect[1][h], p.directives[h]) << "hop " << h;
}

const char kDefault[] = "Anon-To: $next\r\n";

INSTANTIATE_TEST_SUITE_P(
    Table, EditorProbes,
    ::testing::Values(
        EditorProbe{"EmptyBlockShowsNymServer", [](NymEditor&) {}, {"Nym-Server"}, {kDefault}},
        EditorProbe{
            "NewHopTakesLatencyAndPassphrase",
            [](NymEditor& e) {
              // The last line is the empty one that closes the list. Selecting it makes the next
              // choice append a hop, where a selected hop would be renamed.
              e.SelectHop(e.LastLine());
              e.CboLatentChange("+1:00r");
              e.TxtPassChange("secret");
              // Just the name before the first blank is stored, so the figures after "alpha" do
              // not reach the book.
              e.ChooseRemailer("alpha   12:00 99.9%");
            },
            {"Nym-Server", "alpha"},
            {kDefault, std::string(kDefault) + "Latent-Time: +1:00r\r\nEncrypt-Key: secret\r\n"}},
        EditorProbe{"AutoHopTakesTheDefaultAlone",
                    [](NymEditor& e) {
                      e.SelectHop(e.LastLine());
                      // The latency is set as in the probe above, but an AUTO hop must not pick it
                      // up: its directives stay the plain default.
                      e.CboLatentChange("+1:00r");
                      e.ChooseRemailer("AUTO");
                    },
                    {"Nym-Server", "AUTO"},
                    {kDefault, kDefault}},
        EditorProbe{"TypedNameMakesOneHop",
                    [](NymEditor& e) {
                      e.SelectHop(e.LastLine());
                      // Each call carries the whole text typed so far. The first one adds the hop
                      // and the next two must rename it; otherwise "b", "be" and "bet" would
                      // become three hops.
                      for (const char* t : {"b", "be", "bet"}) e.RemailerTyped(t);
                    },
                    {"Nym-Server", "bet"},
                    {}},
        EditorProbe{"RenameKeepsDirectives",
                    [](NymEditor& e) {
                      e.ChooseRemailer("alpha");
                      e.SelectHop(1);
                      // Gives the hop a directive beyond the default, so that the rename has
                      // something to lose.
                      e.ChkToClick(0, 1);
                      e.ChooseRemailer("gamma");
                    },
                    {"Nym-Server", "gamma"},
                    {kDefault, std::string(kDefault) + "Remix-To: $next\r\n"}},
        EditorProbe{"RemoveSkipsTheNymServer",
                    [](NymEditor& e) {
                      e.ChooseRemailer("alpha");
                      e.SelectHop(0);
                      e.RemoveHop();
                      e.SelectHop(1);
                      e.RemoveHop();
                    },
                    {"Nym-Server"},
                    {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NymEditorTest, TheListStopsAt51Lines) {
  for (int i = 0; i < 60; ++i) editor.ChooseRemailer("r" + std::to_string(i));
  EXPECT_EQ(static_cast<int>(editor.lstRemailers.size()), kNymHopListMax);
  editor.AddAuto();
  EXPECT_EQ(static_cast<int>(editor.lstRemailers.size()), kNymHopListMax);
  editor.SelectHop(3);
  editor.ChooseRemailer("renamed");
  EXPECT_EQ(editor.lstRemailersIndex, 4) << "a rename is always allowed";
  editor.SaveBlockControls();
  EXPECT_EQ(editor.book.Remailer[1][3], "renamed");
  EXPECT_EQ(editor.book.Remailer[1][49], "r48");
  EXPECT_EQ(editor.book.Remailer[1][50], "");
}

TEST_F(NymEditorTest, PickerRewritesTheFirstLineOfItsName) {
  editor.mnuOption[NymOption::ShowAdvanced] = true;
  editor.ChooseRemailer("alpha");
  editor.SelectHop(1);
  // The same name stands here twice, once in capitals. The picker compares names without regard to
  // case, puts its value on the first such line in the usual spelling and drops the second, so a
  // hop ends with one latency.
  editor.HopDirectives[1] = "LATENT-TIME: +1:00\r\nAnon-To: $next\r\nLatent-Time: +3:00\r\n";
  editor.lstRemailersIndex = 1;
  editor.ToggleDirectiveEditor();
  editor.PickerChange("latent-time:+2:00r");
  EXPECT_EQ(editor.txtHeaders2, "Latent-Time: +2:00r\r\nAnon-To: $next\r\n");
  EXPECT_EQ(editor.cboHeaders2, "Latent-Time: +2:00r");
  // The edited text reaches the hop only on OK, and the latency box is then refreshed from it.
  editor.EditorOK();
  EXPECT_EQ(editor.HopDirectives[1], "Latent-Time: +2:00r\r\nAnon-To: $next\r\n");
  EXPECT_EQ(editor.cboLatent, "+2:00r");
}

TEST_F(NymEditorTest, SetAsDefaultWithBlanksStoresAnEmptyDefault) {
  editor.mnuOption[NymOption::ShowAdvanced] = true;
  editor.ToggleDirectiveEditor();
  editor.txtHeaders2 = "  \r\n \r\n";
  ui.msgBoxAnswers = {mb::Yes};
  editor.EditorSetAsDefault();
  EXPECT_EQ(editor.book.NKData[7], "");
  // An empty stored default does not mean hops without directives: DefaultDirectives falls back to
  // the built-in line.
  EXPECT_EQ(editor.DefaultDirectives(), kDefault);
}

TEST_F(NymEditorTest, EncryptLabelCyclesOnlyWithShowAdvanced) {
  editor.EncryptLabelClick(false);
  EXPECT_EQ(editor.lblEncryptKey, "Encrypt-Key:");
  editor.mnuOption[NymOption::ShowAdvanced] = true;
  // The argument sets the direction. False steps from 3DES to Key to CAST, and true goes the other
  // way, here from Key to 3DES.
  editor.EncryptLabelClick(true);
  EXPECT_EQ(editor.lblEncryptKey, "Encrypt-3DES:");
  editor.EncryptLabelClick(false);
  EXPECT_EQ(editor.lblEncryptKey, "Encrypt-Key:");
  editor.EncryptLabelClick(false);
  EXPECT_EQ(editor.book.NKData[27], "Encrypt-CAST:");
}

TEST_F(NymEditorTest, EachTabRemembersItsHop) {
  for (const char* r : {"a", "b", "c"}) editor.ChooseRemailer(r);
  // Has to run before TabRBClick, while the old tab is still current, because it records the hop
  // selected there.
  editor.TabRBBeforeClick();
  editor.TabRBClick(2);
  for (const char* r : {"a", "b", "c"}) editor.ChooseRemailer(r);
  editor.SelectHop(3);
  editor.TabRBBeforeClick();
  editor.TabRBClick(1);
  editor.TabRBBeforeClick();
  editor.TabRBClick(2);
  EXPECT_EQ(editor.lstRemailersIndex, 3);
  editor.ClearChain();
  editor.TabRBBeforeClick();
  editor.book.Remailer[2][1].clear();
  editor.tabRBTag[2] = " 3";
  editor.TabRBClick(2);
  EXPECT_EQ(editor.lstRemailersIndex, 0) << "a list grown shorter selects line 0";
}

TEST_F(NymEditorTest, CopyAndPasteGoThroughBlockZero) {
  editor.TabRBBeforeClick();
  editor.TabRBClick(2);
  editor.chkActive = 1;
  editor.cboTo = "alt.anonymous.messages";
  editor.ChooseRemailer("alpha");
  // Copying takes the block as the controls show it; no SaveBlockControls call is needed first.
  editor.CopyReplyBlock();
  EXPECT_EQ(editor.book.Remailer[0][1], "alpha");
  editor.TabRBBeforeClick();
  editor.TabRBClick(7);
  editor.PasteReplyBlock();
  EXPECT_EQ(editor.chkActive, 1);
  EXPECT_EQ(editor.cboTo, "alt.anonymous.messages");
  EXPECT_EQ(editor.LastLine(), 2);
  EXPECT_EQ(editor.tabRBCaption[7], "7*");

  NymEditor fresh;  // nothing was ever copied
  fresh.LoadBlockControls();
  fresh.chkActive = 1;
  // Pasting an empty block 0 still replaces the shown block, so the Active flag set just before is
  // lost.
  fresh.PasteReplyBlock();
  EXPECT_EQ(fresh.chkActive, 0);
  EXPECT_EQ(fresh.LastLine(), 1);
}

TEST_F(NymEditorTest, ClearCommandsAskOnlyWithConfirmClear) {
  editor.chkActive = 1;
  editor.ChooseRemailer("alpha");
  St().Cnf[CnfSec::Books][CnfBooks::ConfirmClear] = "1";
  ui.msgBoxAnswers = {mb::Cancel};
  editor.ClearReplyBlock();
  ASSERT_EQ(ui.Count("MsgBox"), 1);
  EXPECT_EQ(ui.asked[0].text, "L129 1?");
  EXPECT_EQ(editor.LastLine(), 2) << "Cancel leaves the block";

  St().Cnf[CnfSec::Books][CnfBooks::ConfirmClear] = "0";
  editor.ClearReplyBlock();
  EXPECT_EQ(ui.Count("MsgBox"), 1);
  EXPECT_EQ(editor.LastLine(), 1);
  EXPECT_EQ(editor.chkActive, 1) << "Clear Reply-Block keeps the Active flag";

  editor.book.BlockData[5][0] = " 1";
  // Block 0 holds the copied block, so clearing all blocks must leave it alone.
  editor.book.BlockData[0][4] = "kept";
  editor.ClearAllReplyBlocks();
  // Block 1 comes back active, while block 5 loses its flag.
  EXPECT_EQ(editor.book.BlockData[1][0], "1");
  EXPECT_EQ(editor.book.BlockData[5][0], "");
  EXPECT_EQ(editor.book.BlockData[0][4], "kept");
  EXPECT_EQ(editor.CurrentBlock, 1);
  EXPECT_EQ(editor.txtXHeaders, kEmptyFinalHeaders);
}

TEST_F(NymEditorTest, AccountActionsExcludeEachOther) {
  editor.ChkAccountClick(0, 1);
  EXPECT_EQ(editor.chkUpRB, 1);
  EXPECT_FALSE(editor.chkUpRBEnabled);
  // Unticking the action unlocks the update box but leaves its tick in place.
  editor.ChkAccountClick(0, 0);
  EXPECT_EQ(editor.chkUpRB, 1);
  EXPECT_TRUE(editor.chkUpRBEnabled);
  editor.ChkAccountClick(1, 1);
  EXPECT_EQ(editor.chkUpRB, 0);
  EXPECT_FALSE(editor.chkAccountEnabled[0]);
  // Ticking this action unticks action 1, and the whole sequence shows a single message box.
  editor.ChkAccountClick(2, 1);
  EXPECT_EQ(editor.chkAccount[1], 0);
  EXPECT_EQ(ui.Count("MsgBox"), 1);
}

TEST_F(NymEditorTest, UpdateRegistryOffAsksFirst) {
  editor.OptionClick(NymOption::UpdateRegistry);
  ASSERT_TRUE(editor.mnuOption[NymOption::UpdateRegistry]);
  // Answer 2 leaves the option on; answer 1, queued further down, turns it off. The book keeps the
  // state as the text "True" or "False".
  ui.timedAnswers = {TimedBoxAnswer{2, true}};
  editor.OptionClick(NymOption::UpdateRegistry);
  EXPECT_TRUE(editor.mnuOption[NymOption::UpdateRegistry]);
  EXPECT_EQ(editor.book.NKData[1], "True");
  ui.timedAnswers = {TimedBoxAnswer{1, true}};
  editor.OptionClick(NymOption::UpdateRegistry);
  EXPECT_EQ(editor.book.NKData[1], "False");
}

}  // namespace
}  // namespace zvl::test
