/*
 * These tests check how the viewer hands a message to a book window for a reply, and how it opens
 * the book stored beside a sent message. ReplyVia picks or creates a window, then leaves template,
 * message file and reply kind in the tags of that window's inbox and starts its reload timer; the
 * tests read those tags, since no real window runs. Opening the inbox and showing a row come
 * before the command, because it acts on the shown row.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "core/pdata_cells.h"
#include "core/window_commands.h"
#include "core/window_menus.h"
#include "mailstore/message_display.h"
#include "mailstore/viewer_fixture.h"
#include "mailstore/viewer_reply.h"
#include "support/fake_document_windows.h"
#include "support/fake_program_windows.h"
#include "support/temp_dir.h"

namespace zvl {
namespace {

namespace fs = std::filesystem;
using test::Message;

// The fakes and inboxes are members, so the addresses registered in the shared state stay valid
// for the whole test.
class ReplyCommands : public test::ViewerFixture, public ::testing::Test {
 protected:
  ReplyCommands() {
    OpenInbox(fx.dir.path().string(), {66, 71, 480});
    auto& s = St();
    books = s.Cnf[CnfSec::Retrieval][CnfRetrieval::BooksFolder];
    fx.dir.Write("Books/Answer.TBK", "template");
    // Imitates a new window by registering an inbox in its slot. The empty path keeps the book
    // path set by the command, which the tests then check.
    documents.onCreate = [this](int, int slot) { Open(slot, ""); };
    s.Windows = &windows;
    s.documentWindows = &documents;
  }
  ~ReplyCommands() override { St().Windows = nullptr; }
  // A book window's inbox registered in its slot; `path` "" leaves the slot's book path alone.
  DocumentInbox& Open(int slot, const std::string& path) {
    inboxes[slot] = std::make_unique<DocumentInbox>(St().timers, 0, slot);
    St().BookWindows[static_cast<std::size_t>(slot)] = inboxes[slot].get();
    if (!path.empty()) St().BookPaths[static_cast<std::size_t>(slot)] = path;
    return *inboxes[slot];
  }
  // Shows the row `key` as rendered: headers and a body.
  void Show(const std::string& key, int tabPosition) {
    viewer.LoadMessageList(true);
    viewer.ShownItemIndex = viewer.FindListItem(key);
    display.selectedTab = tabPosition;
    display.pane.FullHeaderText = "Subject: s\r\nFrom: a@b.org";
    display.pane.text = "Subject: s\r\n\r\nthe body";
    display.pane.BodyStart = 15;
  }

  test::FakeProgramWindows windows;
  test::FakeDocumentWindows documents;
  // Must stay below "documents", the object it refers to, because members are initialised in this
  // order.
  std::vector<std::pair<int, int>>& created = documents.created;
  std::unique_ptr<DocumentInbox> inboxes[10];
  MessageDisplay display{viewer};
  std::string books;
};

TEST_F(ReplyCommands, ReplyGoesToTheLowestOpenBookWindowWithTheShownMessage) {
  Put("Inbox/A.ML0", Message("a"));
  DocumentInbox& two = Open(2, "/b/two.BK");
  DocumentInbox& five = Open(5, "/b/five.BK");
  Show("A.ML0", tab::Original);
  // This setting asks for the full headers, hence the "From" line in the file handed over. That
  // file holds the headers, a line break, the body from BodyStart and a closing line break.
  St().PData[PD::ViewerOriginalReplyMode] = "True";
  EXPECT_TRUE(ReplyVia(viewer, display, " Answer.TBK ", false));
  // The tag tells the inbox what to do when the timer fires. Slot 5 keeps an empty tag, so one
  // window alone gets the reply.
  EXPECT_EQ(two.tmrReload.Tag, "LY");
  EXPECT_TRUE(two.tmrReload.Enabled());
  EXPECT_EQ(two.cboNymTag, books + "/Answer.TBK");
  EXPECT_EQ(two.cboNCTag, "0");
  EXPECT_EQ(fs::path(two.txtSubjectTag).extension(), ".tmj");
  EXPECT_EQ(test::FileText(two.txtSubjectTag), "Subject: s\r\nFrom: a@b.org\r\nthe body\r\n");
  EXPECT_EQ(five.tmrReload.Tag, "");
  EXPECT_TRUE(created.empty());
}

TEST_F(ReplyCommands, WithNoBookWindowANewOneOpensInSlotZeroOnTheTemplate) {
  Put("Inbox/A.ML0", Message("a"));
  Show("A.ML0", tab::Decrypted);
  St().PData[PD::ViewerDecryptedReplyMode] = "False";
  EXPECT_TRUE(ReplyVia(viewer, display, "answer", true));  // typed: ".TBK" added, any case found
  // Both numbers are 0: the second one is the slot the new window takes.
  EXPECT_EQ(created, (std::vector<std::pair<int, int>>{{0, 0}}));
  EXPECT_EQ(St().BookPaths[0], books + "/Answer.TBK");
  ASSERT_TRUE(inboxes[0]);
  EXPECT_EQ(inboxes[0]->tmrReload.Tag, "LY");
  EXPECT_EQ(inboxes[0]->cboNCTag, "1");  // follow-up
}

TEST_F(ReplyCommands, RawOnTheOriginalTabAnswersTheReceivedFile) {
  Put("Inbox/A.ML0", Message("received"));
  Put("Inbox/A.ML1", Message("decrypted"));
  DocumentInbox& zero = Open(0, "/b/zero.BK");
  Show("A.ML1", tab::Original);
  // Raw view on this tab hands over the path of the ".ML0" file itself and not a temporary copy,
  // although the row shown is the ".ML1" one.
  display.chkRaw = true;
  ReplyVia(viewer, display, "Answer.TBK", false);
  EXPECT_EQ(zero.txtSubjectTag, Inbox() + "/A.ML0");
  EXPECT_TRUE(Exists("Inbox/A.ML0"));  // the file itself is never handed over for deletion

  fs::remove(Inbox() + "/A.ML0");
  // Cleared so that a tag from the first reply cannot hide a second hand-over.
  zero.tmrReload.Tag.clear();
  ReplyVia(viewer, display, "Answer.TBK", false);
  EXPECT_EQ(fx.ui.asked.back().text, "L480\r\r" + Inbox() + "/A.ML0");
  EXPECT_EQ(zero.tmrReload.Tag, "");
}

TEST_F(ReplyCommands, CancelEntryEmptyTextNoMessageOrMissingTemplateSendNothing) {
  Put("Inbox/A.ML0", Message("a"));
  DocumentInbox& zero = Open(0, "/b/zero.BK");
  Show("A.ML0", tab::Original);
  // Cancel, blank text and no shown message return true without a box. False is kept for the
  // missing template, which is also reported.
  EXPECT_TRUE(ReplyVia(viewer, display, "-- Cancel --", false));
  EXPECT_TRUE(ReplyVia(viewer, display, "  ", false));
  viewer.ShownItemIndex = 0;
  EXPECT_TRUE(ReplyVia(viewer, display, "Answer.TBK", false));
  // Back to the first row, so the next call fails because of the template and not for lack of a
  // message.
  viewer.ShownItemIndex = 1;
  EXPECT_EQ(fx.ui.Count("MsgBox"), 0);
  EXPECT_FALSE(ReplyVia(viewer, display, "Gone.TBK", false));
  EXPECT_EQ(fx.ui.asked.back().text, "L66\r\n" + books + "/Gone.TBK");
  EXPECT_EQ(zero.tmrReload.Tag, "");
}

TEST_F(ReplyCommands, OpenBookOpensTheArchivedBookOrDisablesTheButton) {
  Put("Inbox/S.ML0", Message("sent"));
  // Has the stem of the message file, and that is how the book is found.
  Put("Inbox/S.bk", "book");
  Put("Inbox/T.ML0", Message("sent without book"));
  viewer.LoadMessageList(true);
  viewer.ShownItemIndex = viewer.FindListItem("S.ML0");
  OpenMessageBook(viewer, display);
  EXPECT_EQ(created, (std::vector<std::pair<int, int>>{{0, 0}}));
  EXPECT_EQ(St().BookPaths[0], Inbox() + "/S.bk");

  // Switched on first, so that the button's change to disabled can be seen.
  display.pane.openBookEnabled = true;
  viewer.ShownItemIndex = viewer.FindListItem("T.ML0");
  OpenMessageBook(viewer, display);
  EXPECT_EQ(fx.ui.asked.back().text, "L66");
  EXPECT_FALSE(display.pane.openBookEnabled);
}

}  // namespace
}  // namespace zvl
