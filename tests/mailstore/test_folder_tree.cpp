/*
 * Lays out folders, messages and index files under a mail root on disk, lets DefaultInbox build
 * the tree and choose the folder to show, then compares nodes, captions, menus and files with what
 * is expected. Nodes are looked up by upper-cased full path, so the case of names on disk does not
 * matter. The folder shown is kept in the shared state, which some tests set or read directly.
 * Clicks, drops and summary updates come after DefaultInbox, because they act on the tree it
 * built.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "core/markers.h"
#include "core/window_menus.h"
#include "mailstore/mail_index.h"
#include "mailstore/viewer_fixture.h"
#include "support/fake_desktop.h"

namespace zvl {
namespace {

namespace fs = std::filesystem;
using test::Message;

class FolderTreeTest : public test::ViewerFixture, public ::testing::Test {
 protected:
  // A path that is not in the tree is reported by name and node 0 is returned instead, so the test
  // can go on; with an empty tree at() throws. The reference points into the tree's own storage,
  // so fetch it again after a call that may rebuild the tree.
  const FolderNode& Node(const std::string& relative) {
    const int n = viewer.trvFolder.Find(Upper(root + "/" + relative));
    EXPECT_GE(n, 0) << relative;
    return viewer.trvFolder.nodes.at(static_cast<std::size_t>(n < 0 ? 0 : n));
  }
  // Returned by reference, so assigning to it changes the folder in the shared state.
  std::string& Current() { return St().mailstore.CurrentMailFolder; }
};

TEST_F(FolderTreeTest, EmptyRootGetsAnInboxWhichIsShown) {
  // fs::remove takes away a directory only if it is empty, so this has to come before any message
  // is put there.
  fs::remove(root + "/Inbox");
  Current() = root + "/Gone";
  viewer.DefaultInbox();
  EXPECT_TRUE(fs::is_directory(root + "/Inbox"));
  EXPECT_EQ(Current(), root + "/Inbox");
  ASSERT_EQ(viewer.trvFolder.roots.size(), 1u);
  EXPECT_EQ(Node("Inbox").text, "Inbox");
  EXPECT_EQ(Node("Inbox").image, "FoldOpen");
  EXPECT_EQ(viewer.trvFolder.selected, viewer.trvFolder.roots[0]);
  EXPECT_EQ(viewer.cboReply, std::vector<std::string>{"-- Cancel --"});
}

TEST_F(FolderTreeTest, NoInboxShowsTheFirstFolderByName) {
  fs::remove(root + "/Inbox");
  // zeta is created before Alpha, so showing Alpha proves order by name and not by creation. No
  // Inbox is made here, because the root already holds other folders.
  Put("zeta/A.ML0", Message("z"));
  Put("Alpha/B.ML0", Message("a"));
  viewer.DefaultInbox();
  EXPECT_EQ(Current(), root + "/Alpha");
  EXPECT_FALSE(fs::exists(root + "/Inbox"));
  EXPECT_EQ(viewer.lstMail.Row(1).key, "B.ML0");
}

TEST_F(FolderTreeTest, SixteenFoldersGiveFifteenMoveItemsSortedByCaption) {
  // i runs from 0 to 14, giving fa to fo. The menu's fifteen items are the long name and fa to fn.
  for (int i = 0; i < 15; ++i) fs::create_directories(root + "/f" + std::string(1, char('a' + i)));
  fs::create_directories(root + "/A folder name that is longer than thirty characters");
  viewer.DefaultInbox();
  ASSERT_EQ(viewer.moveMenu.size(), 15u);
  // By name the long one comes first, then "fa".."fn"; "fo" and "Inbox" are left out.
  EXPECT_EQ(viewer.moveMenu[0].caption, "&A folder name that is longer t");
  // The caption is cut to 30 characters after the ampersand, ending in "longer t", while the item
  // keeps the whole path because that is where messages are moved.
  EXPECT_EQ(viewer.moveMenu[0].folder,
            root + "/A folder name that is longer than thirty characters");
  EXPECT_EQ(viewer.moveMenu[1].caption, "&fa");
  EXPECT_EQ(viewer.moveMenu[1].folder, root + "/fa");
  EXPECT_EQ(viewer.moveMenu[14].caption, "&fn");
  // The limit holds for the menu only: a folder left out of it still has its node in the tree.
  EXPECT_EQ(viewer.trvFolder.Find(Upper(root + "/fo")) >= 0, true);
}

TEST_F(FolderTreeTest, NestedFoldersSortedWithCaseIgnored) {
  fs::create_directories(root + "/Trash/Spam");
  fs::create_directories(root + "/Trash/multi");
  fs::create_directories(root + "/Trash/Duplicates");
  viewer.DefaultInbox();
  const FolderNode& trash = Node("Trash");
  std::vector<std::string> names;
  for (int c : trash.children)
    names.push_back(viewer.trvFolder.nodes[static_cast<std::size_t>(c)].text);
  // Plain byte order would give Duplicates, Spam, multi, since lower-case letters sort after
  // upper-case ones.
  EXPECT_EQ(names, (std::vector<std::string>{"Duplicates", "multi", "Spam"}));
}

TEST_F(FolderTreeTest, FolderMarksFromNewListAndIndex) {
  Put("Flagged/A.ML0", Message("a"));
  Put("Flagged/ZVL2NEW.IDX", root + "/Flagged/A.ML0\r\n");
  // The listed file does not exist and the index has no entries, so nothing new is left to flag.
  Put("Stale/ZVL2NEW.IDX", root + "/Stale/GONE.ML0\r\n\r\n");
  Put("Stale/ZVL2MAIL.IDX", FolderIndexText(root + "/Stale", {}));
  MailIndexEntry e;
  e.FileName = "X.ML0";
  e.IsNew = true;
  // X.ML0 is not on disk, so this folder's flag can come only from the new entry recorded in its
  // index.
  Put("Counted/ZVL2Mail.IDX", FolderIndexText(root + "/Counted", {e}));
  viewer.DefaultInbox();
  EXPECT_EQ(Node("Flagged").image, "FoldClosedFlag");
  EXPECT_EQ(viewer.trvFolder.Tag(viewer.trvFolder.Find(Upper(root + "/Flagged"))), "True");
  EXPECT_EQ(Node("Stale").image, "FoldClosed");
  EXPECT_EQ(Node("Counted").image, "FoldClosedFlag");
}

TEST_F(FolderTreeTest, CaptionCountsRowsAndNewOnes) {
  Put("Inbox/A.ML0", Message("a"));
  Put("Inbox/B.ML0", Message("b"));
  Put("Inbox/ZVL2NEW.IDX", Inbox() + "/B.ML0\r\n");
  viewer.DefaultInbox();
  EXPECT_EQ(viewer.caption, "Viewer - [Inbox 2 messages,1 new]");
  EXPECT_EQ(Node("Inbox").image, "FoldOpenFlag");
  // Rows count from 1, so row 2 of two gives the label "2/2".
  viewer.ShowListItem(2);
  viewer.UpdateFolderSummary();
  EXPECT_EQ(viewer.positionLabel, "2/2");
}

TEST_F(FolderTreeTest, CaptionCountsOneMessageInTheSingular) {
  Put("Inbox/A.ML0", Message("a"));
  viewer.DefaultInbox();
  // Only the word "message" follows the count; the number of new ones is written even when it is
  // zero.
  EXPECT_EQ(viewer.caption, "Viewer - [Inbox 1 message,0 new]");
}

TEST_F(FolderTreeTest, ClickSavesTheIndexAndMarksSurviveDefaultInbox) {
  Put("Inbox/A.ML0", Message("a"));
  Put("Inbox/ZVL2NEW.IDX", Inbox() + "/A.ML0\r\n");
  fs::create_directories(root + "/Other");
  viewer.DefaultInbox();
  // Loading moves the marks into the entries and deletes the list file. From here on the mark
  // would be lost if the entries were dropped without being saved.
  EXPECT_FALSE(Exists("Inbox/ZVL2NEW.IDX"));
  viewer.DefaultInbox();  // saves first, so the mark taken from the new-message list stays
  EXPECT_TRUE(EntryOf("A.ML0").IsNew);

  viewer.ClickNode(viewer.trvFolder.Find(Upper(root + "/Other")));
  EXPECT_EQ(Current(), root + "/Other");
  EXPECT_EQ(Node("Other").image, "FoldOpen");
  // Leaving a folder changes its picture from open to closed but keeps the flag, as A.ML0 is still
  // new.
  EXPECT_EQ(Node("Inbox").image, "FoldClosedFlag");
  EXPECT_TRUE(Exists("Inbox/ZVL2Mail.IDX"));
}

TEST_F(FolderTreeTest, FolderDeletedOutsideIsDroppedAndTheShownOneStays) {
  Put("Inbox/A.ML0", Message("a"));
  fs::create_directories(root + "/Doomed");
  viewer.DefaultInbox();
  // The node number is taken while the folder exists, so the click below lands on a node whose
  // directory has gone. The node must be dropped without the shown folder or its row changing.
  const int doomed = viewer.trvFolder.Find(Upper(root + "/Doomed"));
  fs::remove(root + "/Doomed");
  viewer.ClickNode(doomed);
  EXPECT_EQ(viewer.trvFolder.Find(Upper(root + "/Doomed")), -1);
  EXPECT_EQ(Current(), root + "/Inbox");
  EXPECT_EQ(viewer.lstMail.Count(), 1);
}

TEST_F(FolderTreeTest, TrashPictureAndMarks) {
  Put("Trash/ZVL2MAIL.IDX", "x");
  fs::create_directories(root + "/Trash/Multi");
  MailIndexEntry marked;
  marked.FileName = "P.ML0";
  marked.IsNew = true;
  Put("Trash/Multi/ZVL2MAIL.IDX", FolderIndexText(root + "/Trash/Multi", {marked}));
  Put("Trash/Multi/P.ML0", Message("p"));
  viewer.DefaultInbox();
  EXPECT_TRUE(viewer.trashFull);
  EXPECT_EQ(Node("Trash/Multi").image, "FoldClosedFlag");
  // The index files stay behind, yet the summary must report the trash as no longer full and clear
  // the flag: what counts here is the message file, not its index entry.
  fs::remove(root + "/Trash/Multi/P.ML0");
  viewer.UpdateFolderSummary();
  EXPECT_FALSE(viewer.trashFull);
  EXPECT_EQ(Node("Trash/Multi").image, "FoldClosed");
  EXPECT_EQ(Node("Trash/Multi").hasNew, false);
}

TEST_F(FolderTreeTest, RebuildIndexReadsEveryMessageAgain) {
  Put("Inbox/A.ML0", Message("a"));
  Put("Inbox/ZVL2NEW.IDX", Inbox() + "/A.ML0\r\n");
  viewer.DefaultInbox();
  // Saving first puts the old subject and the mark into an index, so the rebuild has something to
  // throw away.
  viewer.SaveShownIndex();
  Put("Inbox/A.ML0", Message("changed"));
  viewer.RebuildIndex();
  EXPECT_EQ(viewer.lstMail.Row(1).text, "changed");
  // The new-message list was used up by the first load, so once the index is discarded nothing can
  // restore the mark.
  EXPECT_FALSE(EntryOf("A.ML0").IsNew);
  EXPECT_FALSE(Exists("Inbox/ZVL2Mail.IDX"));
}

TEST_F(FolderTreeTest, OpenMailFolderUsesTheChosenRoot) {
  const std::string other = (fx.dir / "Other root").string();
  fs::create_directories(other + "/Sub");
  // The answer ends in a slash, which must be gone from MailRoot so that paths joined with "/" do
  // not get two.
  fx.ui.folderAnswers.push_back(other + "/");
  viewer.DefaultInbox();
  viewer.OpenMailFolder();
  EXPECT_EQ(viewer.MailRoot, other);
  // The chosen root has no Inbox, so its first folder by name is shown.
  EXPECT_EQ(Current(), other + "/Sub");
  EXPECT_NE(St().PData[PD::MailFolderHistory].find(other), std::string::npos);
  EXPECT_EQ(St().Cnf[CnfSec::Retrieval][CnfRetrieval::MailFolder],
            root);  // the setting itself is not changed
}

TEST_F(FolderTreeTest, DropsMoveOrCopyFromTheMessageListOnly) {
  fs::create_directories(root + "/Keep");
  viewer.DefaultInbox();
  const int keep = viewer.trvFolder.Find(Upper(root + "/Keep"));
  // With false the drop did not start in the message list, and the host must hear nothing of it.
  viewer.Drop(keep, false, 0);
  EXPECT_TRUE(host.moves.empty());
  viewer.Drop(keep, true, 0);
  viewer.Drop(keep, true, 1);  // Shift held: copy
  ASSERT_EQ(host.moves.size(), 2u);
  // The host gets 2 for the plain drop and 1 for the one with Shift.
  EXPECT_EQ(host.moves[0], std::make_pair(root + "/Keep", 2));
  EXPECT_EQ(host.moves[1].second, 1);
}

TEST_F(FolderTreeTest, DropTargetWalksOneNodeAtATime) {
  fs::create_directories(root + "/A/A1");
  fs::create_directories(root + "/B");
  viewer.DefaultInbox();
  const auto& t = viewer.trvFolder;
  const int a = t.Find(Upper(root + "/A")), a1 = t.Find(Upper(root + "/A/A1"));
  const int b = t.Find(Upper(root + "/B")), inbox = t.Find(Upper(root + "/Inbox"));
  // The top level is A, B, Inbox. Going down from A skips its child A1 and reaches B, and going
  // down from A1 gives -1 because the walk does not climb to the parent's neighbour. Going up, A1
  // leads to its parent A, and B leads to A and not to A1.
  EXPECT_EQ(t.NextDropTarget(a, true), b);
  EXPECT_EQ(t.NextDropTarget(inbox, true), -1);
  EXPECT_EQ(t.NextDropTarget(a1, true), -1);
  EXPECT_EQ(t.NextDropTarget(a1, false), a);
  EXPECT_EQ(t.NextDropTarget(b, false), a);
  EXPECT_EQ(t.NextDropTarget(a, false), -1);
}

TEST_F(FolderTreeTest, MousePressClearsTheNewMessageCount) {
  St().NewMessageCount = 3;
  St().StatusText = "3 new messages.";
  viewer.TreeMousePressed();
  EXPECT_EQ(St().NewMessageCount, 0);
  EXPECT_EQ(St().StatusText, "");
}

TEST_F(FolderTreeTest, ExploreHandsTheFolderToTheDesktopAsOneArgument) {
  test::FakeDesktop desktop;
  St().desktop = &desktop;
  // The blanks and the semicolon would split the path if a shell read it, so the expected command
  // has exactly two elements.
  Current() = root + "/My Folder; rm -rf x";
  viewer.Explore();
  EXPECT_EQ(desktop.started,
            (std::vector<std::vector<std::string>>{{"xdg-open", root + "/My Folder; rm -rf x"}}));
}

TEST_F(FolderTreeTest, LinkBackUpTheTreeIsListedOnce) {
  fs::create_directories(root + "/Real");
  // The link points at the root itself, so a walk that followed it would meet Real and Loop again
  // and again.
  fs::create_directory_symlink(root, root + "/Real/Loop");
  viewer.DefaultInbox();
  EXPECT_GE(viewer.trvFolder.Find(Upper(root + "/Real")), 0);
  EXPECT_EQ(viewer.trvFolder.nodes.size(), 3u);  // Inbox, Real and the link's own node
}

TEST_F(FolderTreeTest, UnusableRootClosesTheViewer) {
  St().Cnf[CnfSec::Retrieval][CnfRetrieval::MailFolder] = "";
  viewer.DefaultInbox();
  EXPECT_EQ(host.closed, 1);
}

}  // namespace
}  // namespace zvl
