// Moving, copying, deleting, wiping and marking the viewer's selected messages, and the trash.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

#include "core/main_window.h"
#include "core/markers.h"
#include "core/pdata_cells.h"
#include "mailstore/mail_index.h"
#include "mailstore/move_messages.h"
#include "mailstore/viewer_fixture.h"
#include "support/temp_dir.h"

namespace zvl {
namespace {

namespace fs = std::filesystem;
using test::Message;

// Fixture for the tests that act on selected rows. Language texts are T plus their number, so an
// expected "T498" names the entry used. Row keys are file names in capitals, while the files keep
// their own case on disk.
class MoveTest : public test::ViewerFixture, public ::testing::Test {
 protected:
  MoveTest() {
    for (int n : {4, 6, 95, 298, 341, 342, 469, 498, 499, 500, 501, 502, 503, 504, 529, 547})
      St().LangText[n] = "T" + std::to_string(n);
  }
  std::string& Current() { return St().mailstore.CurrentMailFolder; }
  // Shows the Inbox and selects the rows with these keys.
  void Select(const std::set<std::string>& keys) {
    viewer.DefaultInbox();
    Reselect(keys);
  }
  // Selects the rows with these keys in the list as it stands.
  void Reselect(const std::set<std::string>& keys) {
    // Rows outside the set are deselected, and a key that matches no row is passed over silently.
    for (int i = 1; i <= viewer.lstMail.Count(); ++i)
      viewer.lstMail.Row(i).selected = keys.count(viewer.lstMail.Row(i).key) != 0;
  }
  // The files of a folder below the root (index files left out).
  std::set<std::string> Files(const std::string& relative) const {
    std::set<std::string> names;
    // A missing folder gives the same empty set as an empty one; a test that cares must check for
    // the folder itself.
    if (!fs::is_directory(root + "/" + relative)) return names;
    for (const auto& e : fs::directory_iterator(root + "/" + relative)) {
      const std::string name = e.path().filename().string();
      if (e.is_regular_file() && Upper(name).rfind("ZVL2", 0) != 0) names.insert(name);
    }
    return names;
  }
  // Cuts at the first dot, so "PAIR0001._1" and "PAIR0001.ML0" both give PAIR0001. A set with one
  // stem means the files still belong together.
  static std::set<std::string> Stems(const std::set<std::string>& names) {
    std::set<std::string> stems;
    for (const auto& n : names) stems.insert(n.substr(0, n.find('.')));
    return stems;
  }
  // Takes in everything the fake was asked, in order, so comparing the whole list also proves that
  // no other question came up.
  std::vector<std::string> MsgBoxTexts() const {
    std::vector<std::string> texts;
    for (const auto& a : fx.ui.asked) texts.push_back(a.text);
    return texts;
  }
};

TEST_F(MoveTest, ASentRecordMovesIntoANewTrashUnderOneNewStem) {
  Put("Inbox/SENTREC1.ML0", Message("sent"));
  Put("Inbox/SENTREC1.BK", "book");
  Put("Inbox/SENTREC1._1", "replay one");
  Put("Inbox/SENTREC1._2", "replay two");
  Put("Inbox/OTHER001.ML0", Message("stays"));
  Select({"SENTREC1.ML0"});
  // The last argument is 2 for a move and 1 for a copy. The target does not exist yet and is given
  // with a trailing slash; both must be accepted.
  MoveSelectedMessages(viewer, root + "/Trash/", 2);

  const auto moved = Files("Trash");
  ASSERT_EQ(moved.size(), 4u);
  const auto stems = Stems(moved);
  // Must stop the test on failure, since the next line dereferences the first element.
  ASSERT_EQ(stems.size(), 1u);
  const std::string stem = *stems.begin();
  EXPECT_EQ(stem.size(), 8u);
  EXPECT_EQ(moved,
            (std::set<std::string>{stem + ".ML0", stem + ".BK", stem + "._1", stem + "._2"}));
  // The contents show that each companion kept its own extension and the two replay files were not
  // swapped.
  EXPECT_EQ(test::FileText(root + "/Trash/" + stem + "._2"), "replay two");
  EXPECT_EQ(Files("Inbox"), std::set<std::string>{"OTHER001.ML0"});
  // The new folder is in the tree; the list no longer shows the message.
  EXPECT_GE(viewer.trvFolder.Find(Upper(root + "/Trash")), 0);
  EXPECT_EQ(Keys(), std::vector<std::string>{"OTHER001.ML0"});
  EXPECT_TRUE(fx.ui.asked.empty());
}

TEST_F(MoveTest, APairListedUnderItsDecryptedFileMovesWithCompanionsAndStaysNew) {
  Put("Inbox/PAIR0001.ML0", Message("orig"));
  Put("Inbox/PAIR0001.ML1", Message("dec"));
  Put("Inbox/PAIR0001.BK", "book");
  Put("Inbox/PAIR0001._r", "replay");
  fs::create_directories(root + "/Keep");
  Select({"PAIR0001.ML1"});
  // The pair is the only row, so row 1 is its entry. The flag is set in the loaded index, which is
  // why the second selection below uses Reselect and does not load the list again.
  viewer.MailIndex[static_cast<std::size_t>(viewer.lstMail.Row(1).slot)].IsNew = true;
  // The same stem twice: the second copy never overwrites the first.
  MoveSelectedMessages(viewer, root + "/Keep", 1);
  Reselect({"PAIR0001.ML1"});
  MoveSelectedMessages(viewer, root + "/Keep", 2);

  const auto kept = Files("Keep");
  ASSERT_EQ(Stems(kept).size(), 2u);
  EXPECT_EQ(kept.size(), 6u);  // the copy: the pair only; the move: the pair and its companions
  EXPECT_TRUE(Files("Inbox").empty());
  // Each file of a new message makes a line of the target's new-message list.
  const std::string list = test::FileText(root + "/Keep/" + NewMessageListName);
  // Two transfers of two message files each make 4 lines; the companions BK and _r add none.
  EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 4);
  // If Find gave -1, the cast would make it a huge index, and at() would throw instead of reading
  // outside the vector.
  const FolderNode& node = viewer.trvFolder.nodes.at(
      static_cast<std::size_t>(viewer.trvFolder.Find(Upper(root + "/Keep"))));
  EXPECT_TRUE(node.hasNew);
}

TEST_F(MoveTest, TheShownFolderAndAnEmptySelectionAreRefused) {
  Put("Inbox/AAAAAAAA.ML0", Message("a"));
  // With nothing selected both calls return without a question, and the target folder is not
  // created either.
  Select({});
  MoveSelectedMessages(viewer, root + "/Trash", 2);
  DeleteSelectedMessages(viewer, 0);
  EXPECT_TRUE(fx.ui.asked.empty());
  EXPECT_FALSE(fs::exists(root + "/Trash"));

  Select({"AAAAAAAA.ML0"});
  // Differs from the shown folder only in case and must still count as the same one.
  MoveSelectedMessages(viewer, root + "/INBOX", 2);
  EXPECT_EQ(MsgBoxTexts(), std::vector<std::string>{"T498"});
  EXPECT_EQ(fx.ui.asked[0].style, mb::Critical);
  EXPECT_EQ(Files("Inbox"), std::set<std::string>{"AAAAAAAA.ML0"});
}

TEST_F(MoveTest, MessagesTheDecryptionPassHoldsStayButAreCopied) {
  Put("Inbox/QUEUED01.ML0", Message("q"));
  Put("Inbox/WORKING1.ML0", Message("w"));
  Put("Inbox/FREE0001.ML0", Message("f"));
  // The queue entry has the folder in its own case, the file being decrypted has it in capitals.
  // Both must be recognised, so the comparison cannot depend on case.
  St().DecryptQueue = {Inbox() + "/QUEUED01.ML0"};
  St().DecryptQueueCount = 1;
  St().incoming.FileBeingDecrypted = Upper(Inbox()) + "/WORKING1.ML0";
  fs::create_directories(root + "/Out");
  Select({"QUEUED01.ML0", "WORKING1.ML0", "FREE0001.ML0"});
  MoveSelectedMessages(viewer, root + "/Out", 2);
  EXPECT_EQ(Files("Inbox"), (std::set<std::string>{"QUEUED01.ML0", "WORKING1.ML0"}));
  EXPECT_EQ(Files("Out").size(), 1u);
  // Two messages are held back but there is one notice, and the free message still moves.
  EXPECT_EQ(MsgBoxTexts(), std::vector<std::string>{"T547"});
  EXPECT_EQ(fx.ui.asked[0].style, mb::Information);

  Select({"QUEUED01.ML0", "WORKING1.ML0"});
  // A copy leaves the source in place, so held messages may be copied without a notice: one moved
  // file plus two copies make 3.
  MoveSelectedMessages(viewer, root + "/Out", 1);
  EXPECT_EQ(Files("Out").size(), 3u);
  EXPECT_EQ(Files("Inbox").size(), 2u);
  EXPECT_EQ(fx.ui.asked.size(), 1u);
}

// A file that is no message gets no new stem: it keeps its name and overwrites the one in the
// target, unlike the messages above, which are renamed.
TEST_F(MoveTest, AnotherFileKeepsItsNameAndReplacesItsNamesake) {
  Put("Inbox/notes.txt", "new text");
  Put("Out/notes.txt", "old text");
  Select({"NOTES.TXT"});
  MoveSelectedMessages(viewer, root + "/Out", 2);
  EXPECT_EQ(test::FileText(root + "/Out/notes.txt"), "new text");
  EXPECT_TRUE(Files("Inbox").empty());
}

// Read as a pattern, x*.txt would match xa.txt as well and delete both.
TEST_F(MoveTest, ANameWithWildcardsStandsForItselfOnly) {
  Put("Inbox/x*.txt", "star");
  Put("Inbox/xa.txt", "other");
  Select({"X*.TXT"});
  fx.ui.msgBoxAnswers = {mb::OK};
  DeleteSelectedMessages(viewer, 0);
  EXPECT_EQ(Files("Inbox"), std::set<std::string>{"xa.txt"});
}

// File operations that fail on request.
class FailingOps : public MailFileOps {
 public:
  bool crossDevice = false;  // every rename fails as between file systems
  std::string failCopyOf;    // a copy from a path ending in this fails
  // Reports the error a rename between file systems gives, so the caller has to fall back on
  // copying. With crossDevice off the real rename runs.
  void Rename(const std::string& from, const std::string& to, std::error_code& ec) override {
    if (crossDevice)
      ec = std::make_error_code(std::errc::cross_device_link);
    else
      MailFileOps::Rename(from, to, ec);
  }
  void Copy(const std::string& from, const std::string& to, std::error_code& ec) override {
    ++copies;
    // The length test comes first because the subtraction would wrap around for a path shorter
    // than the suffix. The comparison is case-sensitive.
    if (!failCopyOf.empty() && from.size() >= failCopyOf.size() &&
        from.compare(from.size() - failCopyOf.size(), failCopyOf.size(), failCopyOf) == 0)
      ec = std::make_error_code(std::errc::no_space_on_device);
    else
      MailFileOps::Copy(from, to, ec);
  }
  // Counts attempts, including those that are made to fail.
  int copies = 0;
};

TEST_F(MoveTest, ACrossDeviceMoveCopiesThenDeletes) {
  Put("Inbox/XDEV0001.ML0", Message("x"));
  Put("Inbox/XDEV0001.ML1", Message("x1"));
  FailingOps ops;
  ops.crossDevice = true;
  fs::create_directories(root + "/Out");
  Select({"XDEV0001.ML1"});
  MoveSelectedMessages(viewer, root + "/Out", 2, ops);
  // One copy for each file of the pair. The fallback is silent: the originals are gone and nothing
  // was asked.
  EXPECT_EQ(ops.copies, 2);
  EXPECT_EQ(Files("Out").size(), 2u);
  EXPECT_TRUE(Files("Inbox").empty());
  EXPECT_TRUE(fx.ui.asked.empty());
}

TEST_F(MoveTest, AFailureOnThePairsSecondFileMovesTheFirstBackAndEndsTheMove) {
  Put("Inbox/AAAAAAAA.ML0", Message("a"));
  Put("Inbox/AAAAAAAA.ML1", Message("a1"));
  Put("Inbox/BBBBBBBB.ML0", Message("b"));
  FailingOps ops;
  ops.crossDevice = true;
  // Only the ML1 half cannot be copied. The pair must not end up split over two folders, so the
  // other half has to be back in the Inbox and Out empty. BBBBBBBB could have been copied, but
  // stays because the failure ends the whole move.
  ops.failCopyOf = "AAAAAAAA.ML1";
  fs::create_directories(root + "/Out");
  Select({"AAAAAAAA.ML1", "BBBBBBBB.ML0"});
  MoveSelectedMessages(viewer, root + "/Out", 2, ops);
  EXPECT_EQ(Files("Inbox"),
            (std::set<std::string>{"AAAAAAAA.ML0", "AAAAAAAA.ML1", "BBBBBBBB.ML0"}));
  EXPECT_TRUE(Files("Out").empty());
  ASSERT_EQ(fx.ui.asked.size(), 1u);
  // The message names the file that failed by its full path, on a line of its own after a carriage
  // return.
  EXPECT_NE(fx.ui.asked[0].text.find("\r" + Inbox() + "/AAAAAAAA.ML1"), std::string::npos);
  EXPECT_EQ(fx.ui.asked[0].style, mb::Critical);
}

// Three messages: a pair with companions, an original with companions, a text file.
class DeleteTest : public MoveTest {
 protected:
  // Runs after the MoveTest constructor and leaves eight files in the Inbox: four of the pair,
  // three of the original and the text file.
  DeleteTest() {
    for (const char* f : {"PAIR0001.ML0", "PAIR0001.ML1", "PAIR0001.BK", "PAIR0001._1",
                          "ORIG0001.ML0", "ORIG0001.BK", "ORIG0001._1"})
      Put(std::string("Inbox/") + f, Message(f));
    Put("Inbox/notes.txt", "text");
  }
  // Three rows stand for all eight files, as the pair is listed once, under its ML1 name.
  void SelectAll() { Select({"PAIR0001.ML1", "ORIG0001.ML0", "NOTES.TXT"}); }
};

// item is the number handed to DeleteSelectedMessages, left the file names that must remain in the
// Inbox.
struct DeleteCase {
  const char* name;
  int item;
  std::set<std::string> left;
};
// GoogleTest finds this by the argument's type and prints the case name instead of the raw bytes
// of the struct.
void PrintTo(const DeleteCase& c, std::ostream* os) { *os << c.name; }

class DeleteVariants : public DeleteTest, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(DeleteVariants, LeaveTheseFiles) {
  SelectAll();
  fx.ui.msgBoxAnswers = {mb::OK};
  DeleteSelectedMessages(viewer, GetParam().item);
  EXPECT_EQ(Files("Inbox"), GetParam().left);
  // Item 3 is the separator, so it neither asks nor deletes; the queued OK goes unused.
  EXPECT_EQ(fx.ui.Count("MsgBox"), GetParam().item == 3 ? 0 : 1);
}

// Counted from eight files: item 0 leaves none. Item 1 takes the pair's ML0, BK and _1 and leaves
// five. Item 2 takes just the ML1 and leaves seven. The case names become part of the test names,
// so they have to be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Items, DeleteVariants,
    ::testing::Values(DeleteCase{"Whole", 0, {}},
                      // Without a decrypted copy the original and its companions stay.
                      DeleteCase{"OriginalOnly",
                                 1,
                                 {"PAIR0001.ML1", "ORIG0001.ML0", "ORIG0001.BK", "ORIG0001._1",
                                  "notes.txt"}},
                      DeleteCase{"DecryptedOnly",
                                 2,
                                 {"PAIR0001.ML0", "PAIR0001.BK", "PAIR0001._1", "ORIG0001.ML0",
                                  "ORIG0001.BK", "ORIG0001._1", "notes.txt"}},
                      DeleteCase{"Separator",
                                 3,
                                 {"PAIR0001.ML0", "PAIR0001.ML1", "PAIR0001.BK", "PAIR0001._1",
                                  "ORIG0001.ML0", "ORIG0001.BK", "ORIG0001._1", "notes.txt"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DeleteTest, TheQuestionNamesCountAndVariantAndCancelKeepsAll) {
  SelectAll();
  fx.ui.msgBoxAnswers = {mb::Cancel};
  DeleteSelectedMessages(viewer, 1);
  EXPECT_EQ(Files("Inbox").size(), 8u);
  ASSERT_EQ(fx.ui.asked.size(), 1u);
  // The 3 counts selected rows, not the eight files behind them.
  EXPECT_EQ(fx.ui.asked[0].text, "T341 3 T503 T298?\r\rT499");
  EXPECT_EQ(fx.ui.asked[0].title, "T95 T341 T500");
  EXPECT_EQ(fx.ui.asked[0].style, mb::OKCancel | mb::Question);

  Select({"NOTES.TXT"});
  fx.ui.msgBoxAnswers = {mb::Cancel};
  DeleteSelectedMessages(viewer, 6);
  // Item 6 starts with T342 where item 1 had T341, and its variant text is put in with a small
  // first letter. The index is 1 because the first question is still in the list.
  EXPECT_EQ(fx.ui.asked[1].text, "T342 1 T503 t469?\r\rT501");
}

// Passing true makes entries new, passing false makes them read. Only the flags in the index are
// looked at, and the files must stay untouched.
TEST_F(DeleteTest, MarkReadAndUnreadSetTheEntriesFlag) {
  SelectAll();
  MarkSelectedMessages(viewer, true);
  EXPECT_TRUE(EntryOf("PAIR0001.ML1").IsNew);
  EXPECT_TRUE(EntryOf("NOTES.TXT").IsNew);
  Reselect({"ORIG0001.ML0"});
  MarkSelectedMessages(viewer, false);
  EXPECT_FALSE(EntryOf("ORIG0001.ML0").IsNew);
  EXPECT_EQ(Files("Inbox").size(), 8u);
}

// Wiping runs the wipe command through the real helper; the wipe program here records each
// argument it gets on a line of its own and deletes the file.
class WipeTest : public DeleteTest {
 protected:
  WipeTest() {
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    LoadMainWindowModel();
    fs::create_symlink(fs::path(ZVL_BIN_DIR) / "zvl2dos", fx.dir.path() / "zvl2dos");
    fs::create_directory(fx.dir.path() / "work");
    St().PData[PD::WorkFolder] = (fx.dir.path() / "work").string();
    // The wipe runs in a real process while waits use the fake clock. Each pump moves that clock
    // by 10 ms and sleeps 300 microseconds, giving the process real time to finish: a wait of one
    // fake second is 100 pumps, at least 30 ms.
    fx.pump.onPump = [this] {
      fx.clock.AdvanceMs(10);
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    };
    // The brackets show where an argument begins and ends, so a name split at its spaces would
    // appear as several lines.
    const fs::path wiper = fx.dir.Write(
        "wiper", "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\" >> \"" +
                     (fx.dir.path() / "wiped.txt").string() + "\"; done\nrm -f -- \"$@\"\n");
    // The script is started as a program, which needs the execute permission.
    fs::permissions(wiper, fs::perms::owner_all);
    St().PData[PD::WipeCommand] = wiper.string();
  }
  std::string Wiped() const { return test::FileText(fx.dir.path() / "wiped.txt"); }
};

TEST_F(WipeTest, WipesMessageFilesAsOneArgumentEachAndDeletesReplayFiles) {
  // If this name reached a shell unquoted, the part after the semicolon would run and create a
  // file pwned. The checks below look for it in both the Inbox and the work folder.
  Put("Inbox/a; touch pwned.ML0", Message("x"));
  Select({"PAIR0001.ML1", "A; TOUCH PWNED.ML0"});
  fx.ui.msgBoxAnswers = {mb::OK};
  DeleteSelectedMessages(viewer, 4);
  const std::string in = Inbox() + "/";
  // Row by row, and within the pair ML0, ML1, then BK. The replay file _1 is missing here although
  // it is gone from disk: it was deleted without the wipe program.
  EXPECT_EQ(Wiped(), "[" + in + "PAIR0001.ML0]\n[" + in + "PAIR0001.ML1]\n[" + in +
                         "PAIR0001.BK]\n[" + in + "a; touch pwned.ML0]\n");
  EXPECT_FALSE(fs::exists(in + "PAIR0001._1"));
  EXPECT_FALSE(fs::exists(in + "pwned"));
  EXPECT_FALSE(fs::exists(fx.dir.path() / "work" / "pwned"));
  EXPECT_EQ(Files("Inbox"),
            (std::set<std::string>{"ORIG0001.ML0", "ORIG0001.BK", "ORIG0001._1", "notes.txt"}));
}

TEST_F(MoveTest, EmptyTrashClearsTheTrashAndAsksOnceForOldParts) {
  // File times come from the system clock, so the fake clock must agree with it for ages to come
  // out right.
  fx.clock.Set(std::chrono::system_clock::now());
  for (const char* f :
       {"Trash/A.ML0", "Trash/Multi/B.ML0", "Trash/Spam/C.ML0", "Trash/Duplicates/D.ML0"})
    Put(f, "x");
  // 264 hours, or 11 days. The time is set after Put has written the file, since writing would
  // renew it.
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24 * 11);
  for (const char* f : {"Multi/OLD1.ML0", "Multi/OLD2.ML1", "Multi/old3.txt"})
    fs::last_write_time(Put(f, "x"), old);
  Put("Multi/NEW1.ML0", "x");
  viewer.DefaultInbox();

  // The No applies just to the old files in Multi; the trash and its three subfolders are emptied
  // without a question.
  fx.ui.msgBoxAnswers = {mb::No};
  EmptyTrash(viewer);
  for (const char* sub : {"Trash", "Trash/Multi", "Trash/Spam", "Trash/Duplicates"})
    EXPECT_TRUE(Files(sub).empty()) << sub;
  EXPECT_EQ(Files("Multi").size(), 4u);
  ASSERT_EQ(MsgBoxTexts(), std::vector<std::string>{"T529"});
  // The second button is the default, so pressing Enter at once means No and deletes nothing.
  EXPECT_EQ(fx.ui.asked[0].style, mb::YesNo | mb::Question | mb::DefaultButton2);

  fx.ui.msgBoxAnswers = {mb::Yes};
  EmptyTrash(viewer);
  // old3.txt is as old as the others but has no message extension, and NEW1.ML0 is too recent, so
  // both stay.
  EXPECT_EQ(Files("Multi"), (std::set<std::string>{"NEW1.ML0", "old3.txt"}));
  EXPECT_EQ(fx.ui.asked.size(), 2u);

  EmptyTrash(viewer);  // nothing old is left: no question
  EXPECT_EQ(fx.ui.asked.size(), 2u);
}

}  // namespace
}  // namespace zvl
