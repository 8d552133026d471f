/*
 * Checks the explorer's address line, file lists, Selected Files menu and Send To entries against
 * real files. A menu test makes its files with Touch and Dir, marks them with Select, queues the
 * dialog answers and then calls ClickSelect with a menu index. Answers have to be queued before
 * the click, because the dialogs are answered while it runs. The outcome is read back from the
 * disk, from the dialogs recorded in fx.ui.asked, and from the window model and the stored
 * targets. Paste works on the current folder, so those tests move the folder tree between clicks.
 */
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "core/window_menus.h"
#include "explorer_fixture.h"
#include "support/fake_desktop.h"
#include "support/fake_program_windows.h"

namespace zvl::test {
namespace {

// One call of AddRecentEntry: the list before it, the text entered, and the list expected after
// it.
struct RecentCase {
  const char* name;
  std::vector<std::string> before;
  std::string entry;
  // What the entry itself must read afterwards, since AddRecentEntry rewrites its argument.
  std::string stored;
  std::vector<std::string> after;
};

// Makes a failure show the case name instead of the raw bytes of the struct.
void PrintTo(const RecentCase& c, std::ostream* os) { *os << c.name; }

class RecentEntries : public ExplorerTest, public ::testing::WithParamInterface<RecentCase> {};

TEST_P(RecentEntries, GoToTheTopOnceAndTheListStaysShort) {
  const auto& c = GetParam();
  M().cboRecentList = c.before;
  // A copy, because the parameter is const and the call changes the string.
  std::string entry = c.entry;
  AddRecentEntry(entry);
  EXPECT_EQ(entry, c.stored);
  EXPECT_EQ(M().cboRecentList, c.after);
}

// The newest entry stands first in the list, so the highest number is the oldest one.
std::vector<std::string> Numbered(int n) {
  std::vector<std::string> v;
  for (int i = 0; i < n; ++i) v.push_back("/e" + std::to_string(i));
  return v;
}

// With keep at 74 this gives /new followed by /e0 to /e73, 75 entries in all.
std::vector<std::string> WithNewAtTop(int keep) {
  auto v = Numbered(keep);
  v.insert(v.begin(), "/new");
  return v;
}

// The list holds at most 75 entries: adding /new to /e0 to /e74 pushes out /e74. Entries that
// differ only in case count as the same, so /BOOKS takes the place of /Books and moves to the top.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecentEntries,
    ::testing::Values(RecentCase{"new_entry_on_top", {"/a", "/b"}, "/c", "/c", {"/c", "/a", "/b"}},
                      RecentCase{"other_case_replaced_in_the_new_case",
                                 {"/a", "/Books", "/b"},
                                 "/BOOKS",
                                 "/BOOKS",
                                 {"/BOOKS", "/a", "/b"}},
                      RecentCase{"first_of_several_quoted_paths",
                                 {},
                                 "\"/x/a b.BK\" \"/x/c.BK\"",
                                 "/x/a b.BK",
                                 {"/x/a b.BK"}},
                      RecentCase{"quotes_removed", {}, "\"/x/a.BK\"", "/x/a.BK", {"/x/a.BK"}},
                      RecentCase{"seventy_sixth_drops_the_oldest", Numbered(75), "/new", "/new",
                                 WithNewAtTop(74)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExplorerTest, TheAddressLineOpensFoldersFilesAndAddresses) {
  Dir("Top/Sub");
  Touch("Top/note.txt", "text");
  test::FakeProgramWindows windows;
  St().Windows = &windows;
  test::FakeDesktop desktop;
  St().desktop = &desktop;
  // A reference, so the counts below include whatever is started later.
  const auto& started = desktop.started;
  ExplorerFillFolderTree(P("Top"), false);

  // A bare name is looked up in the folder the tree shows, and a folder goes into the list with
  // its full path.
  M().cboRecentText = "Sub";  // a subfolder of the current folder
  ClickRecent();
  EXPECT_EQ(M().trvFolderTag, P("Top/Sub"));
  EXPECT_EQ(M().cboRecentList.front(), P("Top/Sub"));
  EXPECT_TRUE(M().cboRecentSelectAll);

  M().cboRecentText = P("Top/Sub/../");  // an absolute path, brought to its plain form
  ClickRecent();
  EXPECT_EQ(M().trvFolderTag, P("Top"));

  // Unlike a folder, a file stays in the list as it was typed, although the full path is what gets
  // opened.
  M().cboRecentText = "note.txt";  // a file of the current folder opens
  ClickRecent();
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].back(), P("Top/note.txt"));
  EXPECT_EQ(M().cboRecentList.front(), "note.txt");

  // The scheme is recognised in capitals too. The count of started programs stays at 1, so the
  // desktop is not asked to open it.
  M().cboRecentText = "HTTP://stats.example/";  // goes to the statistics browser
  ClickRecent();
  EXPECT_EQ(M().cboRecentList.front(), "HTTP://stats.example/");
  EXPECT_EQ(started.size(), 1u);

  M().cboRecentText = "missing thing";  // kept in the list, nothing opens, nothing said
  ClickRecent();
  EXPECT_EQ(M().cboRecentList.front(), "missing thing");
  EXPECT_EQ(started.size(), 1u);
  EXPECT_EQ(MsgBoxes(), 0);
  EXPECT_EQ(M().trvFolderTag, P("Top"));
  St().Windows = nullptr;
}

// One file gives its plain path, while several are each quoted and separated by spaces, the form
// from which AddRecentEntry takes the first path.
TEST_F(ExplorerTest, TheAddressLineShowsTheSelection) {
  EXPECT_EQ(SelectionText("/f", {"a.BK"}), "/f/a.BK");
  EXPECT_EQ(SelectionText("/f", {"a.BK", "b c.BK"}), "\"/f/a.BK\" \"/f/b c.BK\"");
  EXPECT_EQ(SelectionText("/f", {}), "");
  Touch("Top/a.BK");
  Select("Top", {"a.BK"}, 1);
  // List 0 gets a selection of its own so that the click in list 1 has something to clear.
  M().filSelected[0] = {"x"};
  ClickFileList(1);
  EXPECT_EQ(M().cboRecentText, P("Top/a.BK"));
  EXPECT_TRUE(M().filSelected[0].empty());  // only one list keeps a selection
}

// Patterns are separated by semicolons and match without regard to case, and the result is sorted
// the same way, so a.bk comes before B.TBK. The folder e.BK fits a pattern but is left out.
TEST_F(ExplorerTest, ListsShowMatchingFilesHiddenOnesTooButNoFolders) {
  Touch("Top/a.bk");
  Touch("Top/B.TBK");
  Touch("Top/.c.BK");
  Touch("Top/d.txt");
  Dir("Top/e.BK");
  EXPECT_EQ(ListExplorerFiles(P("Top"), "*.TBK;*.BK"),
            (std::vector<std::string>{".c.BK", "a.bk", "B.TBK"}));
  // A folder that can't be read gives an empty list, not an error.
  files.Fail("ListFiles");
  EXPECT_TRUE(ListExplorerFiles(P("Top"), "*.*").empty());
}

// --- the Selected Files menu ---

TEST_F(ExplorerTest, RenameKeepsOrChangesTheExtensionAndNeverReplaces) {
  // An answer without an extension takes that of the source, so b becomes b.BK, while c.TXT keeps
  // its own. The path ../Else/d starts from the file's folder, Top, and so ends in Else.
  struct Row {
    const char* answer;
    const char* result;
  } rows[] = {{"b", "Top/b.BK"}, {"c.TXT", "Top/c.TXT"}, {"../Else/d", "Else/d.BK"}};
  Dir("Else");
  for (const auto& r : rows) {
    SCOPED_TRACE(r.answer);
    // The previous round renamed the file away, so each round needs a new one.
    Touch("Top/a.BK", "book");
    Select("Top", {"a.BK"});
    fx.ui.inputAnswers.push_back({true, r.answer});
    // Index 4 is Rename.
    ClickSelect(4);
    EXPECT_FALSE(Exists("Top/a.BK"));
    EXPECT_EQ(Read(P(r.result)), "book");
  }
  EXPECT_EQ(fx.ui.asked.back().text, "L339\r\r" + P("Top/a.BK"));
  EXPECT_EQ(fx.ui.asked.back().title, "L340");
  // An existing file is never replaced: the rename fails with the error box.
  Touch("Top/a.BK", "new");
  Touch("Top/b.BK", "old");
  Select("Top", {"a.BK"});
  fx.ui.inputAnswers.push_back({true, "b"});
  ClickSelect(4);
  EXPECT_EQ(Read(P("Top/b.BK")), "old");
  // A search pinned to position 0 tests for a prefix; the text of the failure that follows L0 is
  // not compared.
  EXPECT_EQ(LastBoxText().rfind("L0\r", 0), 0u);
}

TEST_F(ExplorerTest, MovingIntoTheSameFolderIsRefused) {
  Touch("Top/a.BK");
  Select("Top", {"a.BK"});
  fx.ui.folderAnswers.push_back(P("Top"));
  // Index 0 is Move, which asks for the target folder.
  ClickSelect(0);
  EXPECT_EQ(LastBoxText(), "L346");
  EXPECT_EQ(fx.ui.asked.back().title, "L347");
  EXPECT_TRUE(Exists("Top/a.BK"));
}

TEST_F(ExplorerTest, MoveAgainAsksOnceThenUsesTheTarget) {
  Touch("Top/a.BK", "a");
  Touch("Top/b.BK", "b");
  Dir("Dst");
  Select("Top", {"a.BK"});
  fx.ui.folderAnswers.push_back(P("Dst"));
  // Index 1 is Move Again.
  ClickSelect(1);  // no target yet: asked, starting in the list's folder
  ASSERT_EQ(fx.ui.Count("ChooseFolder"), 1);
  EXPECT_EQ(fx.ui.asked.back().folder.current, P("Top"));
  EXPECT_EQ(St().PData[PD::MoveTarget], P("Dst"));
  Select("Top", {"b.BK"});
  // No folder answer is queued this time: the target stored by the first move is used, so the
  // count of folder questions stays at 1.
  ClickSelect(1);
  EXPECT_EQ(fx.ui.Count("ChooseFolder"), 1);
  EXPECT_EQ(Read(P("Dst/a.BK")), "a");
  EXPECT_EQ(Read(P("Dst/b.BK")), "b");
  EXPECT_EQ(M().filRefresh > 0, true);
}

TEST_F(ExplorerTest, TheOverwriteQuestionShowsBothFilesAndNoKeepsThem) {
  Touch("Top/a.BK", "incoming");
  Touch("Dst/a.BK", "old");
  Select("Top", {"a.BK"});
  St().PData[PD::CopyTarget] = P("Dst");
  fx.ui.msgBoxAnswers.push_back(mb::No);
  // Index 3 is Copy Again. Its target is set above, so the only question is whether to overwrite.
  ClickSelect(3);
  EXPECT_EQ(Read(P("Dst/a.BK")), "old");
  const std::string text = LastBoxText();
  EXPECT_EQ(fx.ui.asked.back().title, "L339");
  // The existing file is described first and the incoming one second, each with path, date and
  // size: old has 3 bytes and incoming has 8.
  const std::string expected = P("Dst/a.BK") + " L338\r\rL348\r\r" + P("Dst/a.BK") + "\r" +
                               FileDateText(files.Stat(P("Dst/a.BK")).modified) +
                               "3 L222\r\rL349\r\r" + P("Top/a.BK") + "\r" +
                               FileDateText(files.Stat(P("Top/a.BK")).modified) + "8 L222";
  EXPECT_EQ(text, expected);

  fx.ui.msgBoxAnswers.push_back(mb::Yes);
  ClickSelect(3);
  EXPECT_EQ(Read(P("Dst/a.BK")), "incoming");
  EXPECT_TRUE(Exists("Top/a.BK"));
}

TEST_F(ExplorerTest, AFailedCopyKeepsTheSourceAndTheOldTarget) {
  Touch("Top/a.BK", "incoming");
  Touch("Dst/a.BK", "old");
  Select("Top", {"a.BK"});
  St().PData[PD::MoveTarget] = P("Dst");
  // The failure strikes after the user has agreed to the replacement. Both files must survive it,
  // so the old target may not be removed before the copy is complete, nor the source deleted after
  // a failed one.
  files.Fail("CopyFile");
  fx.ui.msgBoxAnswers.push_back(mb::Yes);  // replace it
  ClickSelect(1);
  EXPECT_EQ(Read(P("Top/a.BK")), "incoming");
  EXPECT_EQ(Read(P("Dst/a.BK")), "old");
  EXPECT_EQ(LastBoxText().rfind("L0\r", 0), 0u);
  EXPECT_EQ(fx.ui.asked.back().title, "L4");
  // No copy left half-written beside the target.
  EXPECT_EQ(std::distance(fs::directory_iterator(root / "Dst"), fs::directory_iterator()), 1);
}

TEST_F(ExplorerTest, AMoveAcrossFileSystemsCopiesAndDeletes) {
  struct stat here {
  }, shm{};
  // Equal device numbers mean one file system, where a plain rename would do and the copy followed
  // by a delete would go untested.
  if (::stat("/dev/shm", &shm) != 0 || ::stat(root.c_str(), &here) != 0 ||
      here.st_dev == shm.st_dev)
    GTEST_SKIP() << "no second file system at /dev/shm";
  // The process id keeps test runs going on at the same time out of each other's folder.
  fs::path target = fs::path("/dev/shm") / ("zvl-move-" + std::to_string(::getpid()));
  fs::create_directory(target);
  Touch("Top/a.BK", "book");
  Select("Top", {"a.BK"});
  St().PData[PD::MoveTarget] = target.string();
  ClickSelect(1);
  EXPECT_FALSE(Exists("Top/a.BK"));
  EXPECT_EQ(Read((target / "a.BK").string()), "book");
  // The folder lies outside the fixture's root, so it is removed here. The checks above are
  // EXPECTs, which let the test get this far even when one fails.
  fs::remove_all(target);
}

// A set is the files that share the selected file's name up to the extension, compared without
// regard to case: msg.bk belongs to Msg.TBK, but Msgx.BK does not.
TEST_F(ExplorerTest, DeleteSetRemovesTheBookAndReplaysButNotTheTemplate) {
  Touch("Top/Msg.TBK");
  Touch("Top/msg.bk");
  Touch("Top/Msg._@@");
  Touch("Top/Msg._AA");
  Touch("Top/Msgx.BK");
  Select("Top", {"Msg.TBK"});
  fx.ui.msgBoxAnswers.push_back(mb::OK);
  // Index 6 is Delete Set.
  ClickSelect(6);
  EXPECT_EQ(fx.ui.asked.back().text, "L341 L343 L344");
  EXPECT_EQ(fx.ui.asked.back().title, "L95 L341");
  EXPECT_TRUE(Exists("Top/Msg.TBK"));
  EXPECT_FALSE(Exists("Top/msg.bk"));
  EXPECT_FALSE(Exists("Top/Msg._@@"));
  EXPECT_FALSE(Exists("Top/Msg._AA"));
  EXPECT_TRUE(Exists("Top/Msgx.BK"));

  // Cancel does nothing; with no set files nothing is reported.
  Touch("Top/x._@@");
  Select("Top", {"x._@@"});
  // No answer is queued for this box, and that must act as a Cancel.
  ClickSelect(6);
  EXPECT_TRUE(Exists("Top/x._@@"));
  const int boxes = MsgBoxes();
  Select("Top", {"Msg.TBK"});
  fx.ui.msgBoxAnswers.push_back(mb::OK);
  // The first deletion took the whole set, so only the template is left and there is nothing to
  // delete.
  ClickSelect(6);
  EXPECT_EQ(MsgBoxes(), boxes + 1);  // the confirmation only
}

TEST_F(ExplorerTest, WipeSetWithoutABookDeletesOnlyTheReplays) {
  Touch("Top/Msg.TBK");
  Touch("Top/Msg._@@");
  Select("Top", {"Msg.TBK"});
  fx.ui.msgBoxAnswers.push_back(mb::OK);
  // Index 8 is Wipe Set. Its question begins with L342 where Delete Set has L341, and closes with
  // an extra line in brackets.
  ClickSelect(8);
  EXPECT_EQ(fx.ui.asked.back().text, "L342 L343 L344\r\r[L345]");
  EXPECT_TRUE(Exists("Top/Msg.TBK"));
  EXPECT_FALSE(Exists("Top/Msg._@@"));
}

TEST_F(ExplorerTest, PlainDeleteAsksOnceForAllFiles) {
  Touch("Top/a.BK");
  Touch("Top/b.BK");
  Select("Top", {"a.BK", "b.BK"});
  fx.ui.msgBoxAnswers.push_back(mb::OK);
  // Index 5 is Delete, which acts on the selected files alone and asks one question for both.
  ClickSelect(5);
  EXPECT_EQ(MsgBoxes(), 1);
  EXPECT_EQ(fx.ui.asked.back().text, "L341 L344");
  EXPECT_FALSE(Exists("Top/a.BK"));
  EXPECT_FALSE(Exists("Top/b.BK"));
  Select("Top", {});
  ClickSelect(5);  // nothing selected: nothing asked
  EXPECT_EQ(MsgBoxes(), 1);
}

TEST_F(ExplorerTest, CutThenPasteTwiceMovesOnceCopyPastesIntoBoth) {
  Touch("Top/a.BK", "a");
  Dir("One");
  Dir("Two");
  Select("Top", {"a.BK"});
  // Cutting only notes the paths, each closed by a line break; the file stays where it is until
  // the paste.
  ClickSelect(11);  // cut
  EXPECT_EQ(St().mainwin.FileClipboard, P("Top/a.BK") + "\r\n");
  EXPECT_TRUE(Exists("Top/a.BK"));
  ExplorerFillFolderTree(P("One"), false);
  ClickSelect(12);
  ExplorerFillFolderTree(P("Two"), false);
  // The first paste moved the file to One, so the second finds nothing to bring to Two.
  ClickSelect(12);
  EXPECT_TRUE(Exists("One/a.BK"));
  EXPECT_FALSE(Exists("Two/a.BK"));
  EXPECT_FALSE(Exists("Top/a.BK"));

  Select("One", {"a.BK"});
  // After a copy the sources stay in place and the clipboard keeps its paths, so the same file can
  // be pasted into folder after folder.
  ClickSelect(10);  // copy
  ExplorerFillFolderTree(P("Two"), false);
  ClickSelect(12);
  ExplorerFillFolderTree(P("Top"), false);
  ClickSelect(12);
  EXPECT_TRUE(Exists("One/a.BK"));
  EXPECT_TRUE(Exists("Two/a.BK"));
  EXPECT_TRUE(Exists("Top/a.BK"));

  ExplorerFillFolderTree(P("One"), false);  // the folder the sources lie in
  ClickSelect(12);
  EXPECT_EQ(LastBoxText(), "L346");
  EXPECT_EQ(St().mainwin.FileClipboardMode, 1);  // kept after pasting
}

TEST_F(ExplorerTest, SendToHandsTheFileOverAsOneArgument) {
  const fs::path log = base / "args.log";
  // The script writes each argument in brackets on a line of its own. It fills a temporary file
  // and renames it at the end, so the log exists only once it is complete and the wait below can
  // go by its existence.
  const std::string script = "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > '" +
                             log.string() + ".tmp'\nmv '" + log.string() + ".tmp' '" +
                             log.string() + "'\n";
  const fs::path entry = base / "SendTo" / "recorder";
  fs::create_directories(entry.parent_path());
  std::ofstream(entry) << script;
  fs::permissions(entry, fs::perms::owner_all);
  // A shell would break this name up at the blanks, quotes and semicolon. A single bracketed line
  // in the log shows that it arrived whole, as one argument.
  const std::string name = "a b \"q\"; rm -rf x.BK";
  Touch("Top/" + name, "x");
  Select("Top", {name});
  M().mnuSendTo = {{"recorder", entry.string()}, {"Copies", (base / "Copies").string()}};
  ClickSendTo(0);
  // The program runs in its own process, so the test waits for the log, at most 500 times 10 ms,
  // or 5 seconds.
  for (int i = 0; i < 500 && !fs::exists(log); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(Read(log.string()), "[" + P("Top/" + name) + "]\n");

  // A folder entry takes a copy, asking before it replaces one.
  fs::create_directories(base / "Copies");
  ClickSendTo(1);
  EXPECT_EQ(Read((base / "Copies" / name).string()), "x");
  // The source now differs from the copy, so the x found after the No shows that nothing was
  // replaced.
  Touch("Top/" + name, "newer");
  fx.ui.msgBoxAnswers.push_back(mb::No);
  ClickSendTo(1);
  EXPECT_EQ(Read((base / "Copies" / name).string()), "x");

  // Nothing selected: nothing sent.
  Select("Top", {});
  // Without this the log of the first call would still be there and hide the result.
  fs::remove(log);
  ClickSendTo(0);
  EXPECT_FALSE(fs::exists(log));
}

}  // namespace
}  // namespace zvl::test
