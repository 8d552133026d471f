/*
 * Runs whole nym windows on real book files, with a clock that the tests move by hand. A window
 * takes its path from its slot in St(), loads the book and starts handling letters after its first
 * activation. Commands arrive as direct calls or as letters in the inbox timer's Tag, which are
 * handled when the clock moves far enough for the timer to fire. The slot paths, busy flags and
 * stored placement are shared by all windows through St().
 */
#include <gtest/gtest.h>

#include <fstream>

#include "core/cnf_cells.h"
#include "core/pdata_cells.h"
#include "core/util_text.h"
#include "nym/nym_window.h"
#include "nym_book_fixture.h"
#include "support/fake_clipboard.h"

namespace zvl::test {
namespace {

class NymWindow : public ::testing::Test, public NymBookFixture {
 protected:
  NymWindow() {
    for (int n : {110, 111, 119, 440, 441}) St().LangText[n] = "L" + std::to_string(n);
    St().clipboard = &clipboard;
  }
  // A saved book at `name`, opened in the window of `slot`.
  std::unique_ptr<NymWindowModel> Open(int slot, const std::string& name) {
    // Load is given no file name, so the slot's path has to be set before it runs.
    St().NymBookPaths[slot] = Path(name);
    NymBook blank;
    RecordingNymBookView v;
    EXPECT_TRUE(SaveNymBook(blank, v, Path(name)));
    auto w = std::make_unique<NymWindowModel>(&clock, slot);
    w->Load();
    EXPECT_TRUE(w->FirstActivate());
    return w;
  }
  void Send(NymWindowModel& w, const std::string& letters) {
    // Letters are appended, so any still waiting stay in front of the new ones.
    w.inbox.tmrReload.Tag += letters;
    w.inbox.tmrReload.SetEnabled(true);
    clock.AdvanceMs(250);
  }
  FakeClipboard clipboard;
};

TEST_F(NymWindow, LetterLLoadsTheBookNamedInTheInboxAfterTheLists) {
  auto w = Open(0, "a.NBK");
  NymBook other;
  other.notes = "the other book";
  RecordingNymBookView v;
  ASSERT_TRUE(SaveNymBook(other, v, Path("b.NBK")));
  // The inbox field names the book to load. It is filled before the letter is sent and is empty
  // again once the load is done.
  w->inbox.cboNymTag = Path("b.NBK");
  Send(*w, "XL");
  EXPECT_EQ(St().NymBookPaths[0], Path("b.NBK"));
  EXPECT_EQ(w->editor.book.notes, "the other book");
  EXPECT_TRUE(w->inbox.cboNymTag.empty());
}

TEST_F(NymWindow, ABookThatFailsToLoadLeavesTheWindowOnItsOldFile) {
  auto w = Open(0, "a.NBK");
  const std::string broken = "not a nym book\r\n";
  std::ofstream(Path("b.NBK"), std::ios::binary) << broken;
  w->editor.book.notes = "mine";
  ui.fileAnswers = {Path("b.NBK")};
  // The same broken file is tried through the menu and then through the inbox. Neither may move
  // the slot's path, or the save below would overwrite that file with this window's book.
  w->FileOpen();
  w->inbox.cboNymTag = Path("b.NBK");
  Send(*w, "L");
  EXPECT_EQ(ui.Count("MsgBox"), 2) << "each failed load is told";
  EXPECT_EQ(St().NymBookPaths[0], Path("a.NBK"));
  EXPECT_EQ(w->editor.book.notes, "mine");
  ASSERT_TRUE(w->FileSave());
  EXPECT_EQ(FileText(Path("b.NBK")), broken);
  EXPECT_NE(FileText(Path("a.NBK")).find("mine"), std::string::npos);
}

TEST_F(NymWindow, LettersWaitWhileBusyAndBeforeTheFirstActivation) {
  St().NymBookPaths[1] = Path("c.NBK");
  NymBook blank;
  RecordingNymBookView v;
  ASSERT_TRUE(SaveNymBook(blank, v, Path("c.NBK")));
  NymWindowModel w(&clock, 1);
  w.Load();
  w.inbox.cboNymTag = Path("c.NBK");
  Send(w, "L");
  EXPECT_EQ(w.inbox.tmrReload.Tag, "L") << "no slot yet";
  ASSERT_TRUE(w.FirstActivate());
  St().DocumentBusy[1][1] = 1;
  clock.AdvanceMs(250);
  EXPECT_EQ(w.inbox.tmrReload.Tag, "L") << "the build holds the letters";
  // The timer stops while the letters are held, so it has to be switched on again after the busy
  // flag is cleared.
  EXPECT_FALSE(w.inbox.tmrReload.Enabled());
  St().DocumentBusy[1][1] = 0;
  w.inbox.tmrReload.SetEnabled(true);
  // An unsaved edit that the reload wipes out, which proves that the held letter was carried out.
  w.editor.book.notes = "edited";
  clock.AdvanceMs(250);
  EXPECT_TRUE(w.inbox.tmrReload.Tag.empty());
  EXPECT_TRUE(w.editor.book.notes.empty()) << "the book was loaded again";
}

TEST_F(NymWindow, SaveAsOntoAnotherWindowsPathIsRefused) {
  auto a = Open(0, "a.NBK");
  auto b = Open(1, "b.NBK");
  // Paths are compared without regard to case, so "A.nbk" counts as slot 0's "a.NBK" and is
  // refused.
  ui.fileAnswers = {Path("A.nbk"), Path("b.NBK")};  // slot 0's path in other case
  b->FileSaveAs();
  EXPECT_EQ(Shown().back(), "L110");
  EXPECT_EQ(St().NymBookPaths[1], Path("b.NBK"));
  b->FileSaveAs();  // its own path is allowed
  EXPECT_EQ(b->editor.lblStat, "L111 " + Path("b.NBK"));
}

TEST_F(NymWindow, PlacementKeepsTheMainWindowsCells) {
  auto& pd = St().PData;
  // The window placement is kept in the same table as these two cells, so storing it must leave
  // them unchanged.
  pd[PD::LatencyFrom] = "+0:30";
  pd[PD::PreviewDummies] = " 1";
  auto w = Open(0, "a.NBK");
  w->Unload({100, 200, 6000, 7000, 0, true});
  EXPECT_EQ(pd[PD::LatencyFrom], "+0:30");
  EXPECT_EQ(pd[PD::PreviewDummies], " 1");
  EXPECT_TRUE(St().NymBookPaths[0].empty());
  NymPlacement p = ReadNymPlacement();
  EXPECT_EQ(p.width, 6000);
  EXPECT_EQ(p.height, 7000);
  // State 2 is stored, but the old position is kept: left stays 100 and does not become 1.
  StoreNymPlacement({1, 2, 3, 4, 2, true});  // closed maximised: the place stays
  p = ReadNymPlacement();
  EXPECT_EQ(p.left, 100);
  EXPECT_EQ(p.state, 2);
  StoreNymPlacement({1, 2, 3, 4, 1, true});
  EXPECT_EQ(ReadNymPlacement().state, 0) << "a minimised window opens normal";
}

TEST_F(NymWindow, SavePromptAsksAgainWhileTheSaveFails) {
  auto w = Open(0, "a.NBK");
  St().Cnf[CnfSec::Books][CnfBooks::PromptToSave] = "1";
  w->editor.book.BookChanged = true;
  // The folder does not exist, so answering Yes leads to a failed save and the question comes
  // again, until Cancel keeps the window open.
  St().NymBookPaths[0] = (dir / "missing" / "a.NBK").string();
  ui.msgBoxAnswers = {mb::Yes, mb::Cancel};
  EXPECT_FALSE(w->QueryClose());
  int prompts = 0;
  // Counts the save question alone, since other messages may be shown between the two.
  for (const auto& text : Shown()) prompts += text == "L119";
  EXPECT_EQ(prompts, 2);
  EXPECT_EQ(St().UnloadCancelled, 1);
}

TEST_F(NymWindow, ClosingABusyWindowAsksAndStopsTheBuild) {
  auto w = Open(0, "a.NBK");
  St().DocumentBusy[1][0] = 1;
  // No keeps the window open and the build running; Yes requests the stop and clears the busy
  // flag.
  ui.msgBoxAnswers = {mb::No, mb::Yes};
  EXPECT_FALSE(w->QueryClose());
  EXPECT_TRUE(w->QueryClose());
  EXPECT_TRUE(w->buildStopRequested);
  EXPECT_EQ(St().DocumentBusy[1][0], 0);
}

TEST_F(NymWindow, CopiedPassphrasesAreSecretAndGoAfterAMinute) {
  auto w = Open(0, "a.NBK");
  auto& b = w->editor.book;
  b.BlockData[1][0] = " 1";
  b.Remailer[1][0] = "Nym-Server";
  b.AllDirect[1][0] = "Encrypt-Key: pass\r\n";
  // The cells above were written straight into the book, so the controls are loaded from it before
  // copying.
  w->editor.LoadBlockControls();
  w->editor.CopyPassphrases();
  EXPECT_TRUE(clipboard.secret);
  EXPECT_NE(clipboard.text.find("pass"), std::string::npos);
  clock.AdvanceMs(59000);
  EXPECT_FALSE(clipboard.text.empty());
  // Brings the total to 60.5 seconds, just past the minute; at 59 seconds the text was still
  // there.
  clock.AdvanceMs(1500);
  EXPECT_TRUE(clipboard.text.empty());

  w->editor.CopyPassphrases();
  // Stands for a copy made elsewhere in the meantime. The clearing must go by the text it finds,
  // not just by the time passed.
  clipboard.text = "something else";
  clock.AdvanceMs(61000);
  EXPECT_EQ(clipboard.text, "something else") << "other text is left alone";
}

}  // namespace
}  // namespace zvl::test
