/*
 * Checks how the explorer's folder tree is filled from real folders, and how the folder menu,
 * renaming and drops act on them. ExplorerFillFolderTree makes a folder current: it builds or
 * reuses the nodes below the drive and top folder, selects the folder's node and puts its path in
 * trvFolderTag, where the menu clicks start from. Nodes live in one vector and refer to each other
 * by index. A rebuild can change those indexes, so they are looked up by path with FindFolderNode,
 * which gives -1 when no node fits.
 */
#include "explorer_fixture.h"

namespace zvl::test {
namespace {

// A folder with the drive it belongs to and the top folder expected for it, both worked out from
// the path text alone.
struct DriveCase {
  const char* name;
  const char* folder;
  const char* drive;
  const char* top;
};

void PrintTo(const DriveCase& c, std::ostream* os) { *os << c.name; }

class TopFolder : public ::testing::TestWithParam<DriveCase> {};

TEST_P(TopFolder, IsTheFirstFolderBelowTheDeepestDrive) {
  // The drives lie inside one another: /home/ann/Mail/Inbox is below both / and /home/ann, and the
  // longer one has to win.
  const std::vector<std::string> drives{"/", "/home/ann", "/media/ann/STICK"};
  EXPECT_EQ(DriveOf(GetParam().folder, drives), GetParam().drive);
  EXPECT_EQ(TopFolderOf(GetParam().folder, drives), GetParam().top);
}

// A drive must match whole path parts: /home/anna/x begins with the letters of /home/ann but falls
// to /, which makes /home its top folder. A drive given as the folder is its own top folder.
INSTANTIATE_TEST_SUITE_P(
    Cases, TopFolder,
    ::testing::Values(DriveCase{"deep_in_home", "/home/ann/Mail/Inbox", "/home/ann",
                                "/home/ann/Mail"},
                      DriveCase{"home_itself_is_a_drive", "/home/ann", "/home/ann", "/home/ann"},
                      DriveCase{"outside_home", "/usr/share/doc", "/", "/usr"},
                      DriveCase{"name_that_only_starts_like_home", "/home/anna/x", "/", "/home"},
                      DriveCase{"removable_media", "/media/ann/STICK/a/b", "/media/ann/STICK",
                                "/media/ann/STICK/a"},
                      DriveCase{"root", "/", "/", "/"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Drives, RootHomeAndRemovableMountsOnce) {
  const std::string mounts =
      "/dev/sda1 / ext4 rw 0 0\n"
      "proc /proc proc rw 0 0\n"
      "/dev/sdb1 /media/ann/MY\\040STICK vfat rw 0 0\n"
      "/dev/sdc1 /run/media/ann/CARD vfat rw 0 0\n"
      "/dev/sdd1 /home/ann ext4 rw 0 0\n";
  // The mount table writes a blank as \040, which is turned back. Mounts such as /proc are passed
  // over, the home folder loses its closing slash, and it appears once although it is also a mount
  // of its own.
  EXPECT_EQ(
      DrivesFromMounts("/home/ann/", mounts),
      (std::vector<std::string>{"/", "/home/ann", "/media/ann/MY STICK", "/run/media/ann/CARD"}));
}

TEST_F(ExplorerTest, TheTopFolderNodeStandsUnderItsDriveAndOnlyItsPathIsRead) {
  Dir("Mail/Inbox/Old");
  Dir("Mail/Trash");
  Dir("Mail/.hidden");
  Dir("Books");
  ExplorerFillFolderTree(P("Mail/Inbox"), false);
  // A reference to the vector in the state, so it also shows the nodes after a rebuild; indexes
  // taken before one must not be used again.
  const auto& nodes = St().mainwin.folderNodes;
  int top = FindFolderNode(P("Mail"));
  // An ASSERT, since -1 turned into an unsigned index would read far outside the vector.
  ASSERT_GE(top, 0);
  EXPECT_EQ(nodes[static_cast<std::size_t>(top)].text, "Mail");
  EXPECT_EQ(nodes[static_cast<std::size_t>(nodes[static_cast<std::size_t>(top)].parent)].key,
            root.string());
  EXPECT_EQ(FindFolderNode(P("Books")), -1);          // outside the top folder
  EXPECT_EQ(FindFolderNode(P("Mail/.hidden")), -1);   // a dot-name is hidden
  EXPECT_GE(FindFolderNode(P("Mail/Inbox/Old")), 0);  // the current folder's level is read
  EXPECT_EQ(M().trvFolderTag, P("Mail/Inbox"));
  EXPECT_EQ(M().caption, "Zorvel v2 - [" + P("Mail/Inbox") + "]");
  EXPECT_EQ(nodes[static_cast<std::size_t>(St().mainwin.selectedFolderNode)].picture, "FoldOpen");

  // Within the same top folder only the node is selected; another top folder rebuilds.
  const int build = St().mainwin.folderTreeBuild;
  ExplorerFillFolderTree(P("Mail/Trash"), false);
  EXPECT_EQ(St().mainwin.folderTreeBuild, build);
  EXPECT_EQ(M().trvFolderTag, P("Mail/Trash"));
  Dir("Mail/Later");  // made since its level was read
  ExplorerFillFolderTree(P("Mail/Later"), false);
  EXPECT_EQ(M().trvFolderTag, P("Mail/Later"));
  ExplorerFillFolderTree(P("Books"), false);
  // Exactly one more than before, so the visit to Mail/Later did not rebuild the tree either.
  EXPECT_EQ(St().mainwin.folderTreeBuild, build + 1);
  EXPECT_EQ(M().trvFolderTag, P("Books"));

  // A drive shows its own first level.
  ClickFolderNode(FindFolderNode(root.string()));
  EXPECT_EQ(M().trvFolderTag, root.string());
  // Mail was outside the tree while Books was the top folder; the click on the drive reads its
  // first level and brings it in.
  EXPECT_GE(FindFolderNode(P("Mail")), 0);
  EXPECT_GE(FindFolderNode(P("Books")), 0);
}

TEST_F(ExplorerTest, AGoneFolderFallsBackToItsParentThenToBooks) {
  Dir("Mail/Inbox");
  // Only the last part is missing here, so the parent can be shown.
  ExplorerFillFolderTree(P("Mail/Inbox/Deleted"), false);
  EXPECT_EQ(M().trvFolderTag, P("Mail/Inbox"));

  // Here the parent is missing too, which leaves the program's Books folder.
  ExplorerFillFolderTree(P("Gone/Deleted"), false);
  const std::string books = (base / "prog" / "Books").string();
  EXPECT_TRUE(fs::is_directory(books));  // made when missing
  EXPECT_EQ(M().trvFolderTag, books);
}

TEST_F(ExplorerTest, LinksAreNeverShownSoALoopEndsAndAnUnreadableFolderIsEmpty) {
  Dir("Top/A/B");
  // Following this link would lead from Top through A and B back to Top without end.
  fs::create_directory_symlink(root / "Top", root / "Top/A/B/loop");
  fs::create_directory_symlink(root / "Top/A", root / "Top/linkToA");
  ExplorerFillFolderTree(P("Top"), false);
  // Open every node below Top, as far as the tree goes.
  for (std::size_t i = 0; i < St().mainwin.folderNodes.size() && i < 1000; ++i)
    if (St().mainwin.folderNodes[i].tag.rfind(P("Top"), 0) == 0)
      ExpandFolderNode(static_cast<int>(i));
  EXPECT_LT(St().mainwin.folderNodes.size(), 10u);
  EXPECT_EQ(FindFolderNode(P("Top/linkToA")), -1);
  EXPECT_EQ(FindFolderNode(P("Top/A/B/loop")), -1);

  // A link given as the folder is shown as the folder it leads to.
  ExplorerFillFolderTree(P("Top/linkToA"), true);
  EXPECT_EQ(M().trvFolderTag, P("Top/A"));

  // Makes reading this one folder fail; its node must still appear, without children and without a
  // message.
  files.Fail("ListFolders", "/Top/A");
  ExplorerFillFolderTree(P("Top/A"), true);
  const int a = FindFolderNode(P("Top/A"));
  ASSERT_GE(a, 0);
  EXPECT_TRUE(St().mainwin.folderNodes[static_cast<std::size_t>(a)].children.empty());
  EXPECT_EQ(MsgBoxes(), 0);
  EXPECT_NE(St().main, nullptr);  // the main window stays
}

TEST_F(ExplorerTest, ATypedPathFindsItsNodeIgnoringCaseOnlyWhenOneMatches) {
  Dir("Top/Inbox");
  Dir("Top/Other");
  Dir("Top/OTHER");
  ExplorerFillFolderTree(P("Top"), false);
  // One folder fits when case is ignored, so the lookup succeeds.
  EXPECT_EQ(FindFolderNode(P("Top/inbox")), FindFolderNode(P("Top/Inbox")));
  // Both Other and OTHER fit, so the answer is none rather than a guess.
  EXPECT_EQ(FindFolderNode(P("Top/other")), -1);
  // An exact spelling is found even when another folder differs from it only in case.
  EXPECT_NE(FindFolderNode(P("Top/OTHER")), FindFolderNode(P("Top/Other")));
}

TEST_F(ExplorerTest, NewMakesTheFolderInsideTheCurrentOneAndShowsIt) {
  Dir("Top");
  ExplorerFillFolderTree(P("Top"), false);
  fx.ui.inputAnswers.push_back({true, "Archive"});
  // Index 0 is New.
  ClickFolderMenu(0);
  EXPECT_TRUE(fs::is_directory(root / "Top/Archive"));
  EXPECT_EQ(M().trvFolderTag, P("Top/Archive"));
  EXPECT_EQ(fx.ui.asked.back().text, "L350:");

  fx.ui.inputAnswers.push_back({true, P("Elsewhere")});  // a path is used as it stands
  ClickFolderMenu(0);
  EXPECT_EQ(M().trvFolderTag, P("Elsewhere"));

  // A relative path lies in the current folder, never in the program's working folder.
  Dir("Top/Sub");
  ExplorerFillFolderTree(P("Top"), false);
  fx.ui.inputAnswers.push_back({true, "Sub/Inner"});
  ClickFolderMenu(0);
  EXPECT_TRUE(fs::is_directory(root / "Top/Sub/Inner"));
  EXPECT_EQ(M().trvFolderTag, P("Top/Sub/Inner"));
  ExplorerFillFolderTree(P("Elsewhere"), false);

  // The dialog is cancelled, so the current folder stays as it was.
  fx.ui.inputAnswers.push_back({false, ""});
  ClickFolderMenu(0);
  EXPECT_EQ(M().trvFolderTag, P("Elsewhere"));
}

TEST_F(ExplorerTest, RemoveRefusesAFolderWithFilesAndReportsAFailure) {
  Touch("Top/Full/.hidden");
  Dir("Top/Parent/Child");
  Dir("Top/Empty");
  struct Row {
    const char* folder;
    bool removed;
    const char* box;
    // A hidden file is enough for the refusal L486. Parent holds a folder but no files, so it gets
    // past that check and the removal itself fails, with a box that starts with L0. After a
    // removal the parent folder becomes current.
    const char* now;
  } rows[] = {{"Top/Full", false, "L486", "Top/Full"},
              {"Top/Parent", false, "L0\r", "Top/Parent"},
              {"Top/Empty", true, nullptr, "Top"}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.folder);
    ExplorerFillFolderTree(P(r.folder), false);
    // Boxes pile up over the rows, so each row counts from its own start.
    const int boxes = MsgBoxes();
    ClickFolderMenu(1);
    EXPECT_EQ(Exists(r.folder), !r.removed);
    EXPECT_EQ(MsgBoxes(), boxes + (r.box ? 1 : 0));
    if (r.box) {
      EXPECT_EQ(LastBoxText().rfind(r.box, 0), 0u) << LastBoxText();
    }
    EXPECT_EQ(M().trvFolderTag, P(r.now));
  }
}

TEST_F(ExplorerTest, RenamingANodeNeverReplacesAFolder) {
  Dir("Top/Old");
  Dir("Top/Taken");
  ExplorerFillFolderTree(P("Top/Old"), false);
  const int node = FindFolderNode(P("Top/Old"));
  // The refused rename leaves the node in place, so the same index serves for the next try.
  EXPECT_FALSE(RenameFolderNode(node, "Taken"));
  EXPECT_TRUE(Exists("Top/Old"));
  EXPECT_TRUE(RenameFolderNode(node, "New"));
  EXPECT_TRUE(Exists("Top/New"));
  EXPECT_TRUE(RenameFolderNode(FindFolderNode(P("Top/Taken")), P("Moved")));  // a path moves it
  EXPECT_TRUE(Exists("Moved"));
  // A relative path moves it below its parent, never below the program's working folder.
  Dir("Top/Sub");
  ExplorerFillFolderTree(P("Top/New"), true);
  EXPECT_TRUE(RenameFolderNode(FindFolderNode(P("Top/New")), "Sub/Renamed"));
  EXPECT_TRUE(Exists("Top/Sub/Renamed"));
  // The current folder is gone: the next visit shows its parent, built anew.
  ExplorerFillFolderTree(P("Top/Old"), false);
  EXPECT_EQ(M().trvFolderTag, P("Top"));
}

TEST_F(ExplorerTest, ADropWithCtrlCopiesAndBecomesTheCopyAgainTarget) {
  Touch("Top/Src/a.BK", "book");
  Dir("Top/Dst");
  Select("Top/Src", {"a.BK"});
  // The value 2 stands for a held Ctrl key, which turns the drop into a copy; 0 below makes it a
  // move.
  St().mainwin.DragShiftState = 2;
  DropOnFolder(FindFolderNode(P("Top/Dst")));
  EXPECT_EQ(St().PData[PD::CopyTarget], P("Top/Dst"));
  EXPECT_TRUE(Exists("Top/Src/a.BK"));
  EXPECT_EQ(Read(P("Top/Dst/a.BK")), "book");

  // The copy is taken away so that the move meets no existing file and needs no overwrite answer.
  fs::remove(root / "Top/Dst/a.BK");
  St().mainwin.DragShiftState = 0;
  DropOnFolder(FindFolderNode(P("Top/Dst")));
  EXPECT_EQ(St().PData[PD::MoveTarget], P("Top/Dst"));
  EXPECT_FALSE(Exists("Top/Src/a.BK"));
  EXPECT_TRUE(Exists("Top/Dst/a.BK"));
  EXPECT_EQ(fx.ui.Count("ChooseFolder"), 0);  // the drop folder is the target: nothing asked
}

}  // namespace
}  // namespace zvl::test
