/*
 * These tests drive the viewer's decrypt commands and read what they leave behind: the paths in
 * DecryptQueue, the flag in JobRequested, the files on disk and the boxes recorded by the scripted
 * user interface. No decryption runs here, so a command is judged by what it queues and whether it
 * asks for the job. Messages are put on disk before LoadMessageList, since rows are then looked up
 * by file name. Queue and flags live in the shared state, so a test that issues several commands
 * clears them in between.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/main_window.h"
#include "core/pdata_cells.h"
#include "core/window_menus.h"
#include "mailstore/message_display.h"
#include "mailstore/viewer_decrypt.h"
#include "mailstore/viewer_fixture.h"
#include "mainwin/scheduler.h"
#include "pgp/decrypt_queue.h"
#include "support/fake_clipboard.h"
#include "support/fake_program_windows.h"
#include "support/temp_dir.h"

namespace zvl {
namespace {

namespace fs = std::filesystem;
using test::Message;

// Sets up an inbox and a separate work folder, so that copies written for decryption can be
// counted without the received messages getting in the way.
class ViewerDecrypt : public test::ViewerFixture, public ::testing::Test {
 protected:
  // The work folder has to exist even when a command writes nothing: directory_iterator in
  // WorkFiles throws on a missing folder. The numbers given to OpenInbox are language texts, which
  // the tests meet again as "L67" or "L479".
  ViewerDecrypt() {
    work = (fx.dir / "work").string();
    fs::create_directories(work);
    OpenInbox(work, {67, 475, 479});
    St().clipboard = &clipboard;
  }
  // Copies the first DecryptQueueCount entries; what the storage holds beyond that count is not
  // part of the queue.
  std::vector<std::string> Queue() const {
    const auto& s = St();
    return {s.DecryptQueue.begin(), s.DecryptQueue.begin() + s.DecryptQueueCount};
  }
  // The flag stays set until someone clears it, so tests with a second step reset JobRequested
  // before looking again.
  bool Kicked() const { return St().JobRequested[SchedJob::Decrypt] != 0; }
  // Adds to the selection without clearing other rows. The keys must name rows as listed, and a
  // message with both files is listed under its ".ML1" name.
  void Select(const std::vector<std::string>& keys) {
    for (const auto& k : keys) viewer.lstMail.Row(viewer.FindListItem(k)).selected = true;
  }
  // The temporary files left in the work folder.
  std::vector<std::string> WorkFiles() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(work)) names.push_back(e.path().string());
    return names;
  }
  // Stands in for the move operation the commands take as an argument, which lets another test
  // pass one that throws.
  static void Rename(const std::string& from, const std::string& to) { fs::rename(from, to); }

  test::FakeClipboard clipboard;
  MessageDisplay display{viewer};
  std::string work;
};

TEST_F(ViewerDecrypt, CheckMailEntriesAskTheSchedulerForTheirJob) {
  test::FakeProgramWindows windows;
  St().Windows = &windows;
  // A job of -1 equals none of the indexes 0 to 6 compared below, so such a row expects all seven
  // flags to stay 0.
  struct Row {
    const char* name;
    std::function<void()> act;
    int job;  // -1: none
    bool forceNews;
    int aborts;
  };
  const Row rows[] = {
      {"CheckEmail", [] { CheckMailEntry(0); }, SchedJob::Mail, false, 0},
      {"GetNews", [] { CheckMailEntry(1); }, SchedJob::News, false, 0},
      {"EmailAndNewsForcesNewsButAsksOnlyForMail", [] { CheckMailEntry(2); }, SchedJob::Mail, true,
       0},
      {"Abort", [] { CheckMailEntry(3); }, -1, false, 1},
      {"FirstStatusLabel", [] { StatusLabelClick(0); }, SchedJob::Mail, false, 0},
      {"SecondStatusLabel", [] { StatusLabelClick(1); }, SchedJob::News, false, 0},
      {"ThirdStatusLabelDoesNothing", [] { StatusLabelClick(2); }, -1, false, 0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    // Flags, force setting and abort count carry over from the row before, so each is put back
    // before the entry is run.
    St().JobRequested = {};
    St().incoming.ForceNewsRetrieval = false;
    windows.aborts = 0;
    r.act();
    // Looks at the other jobs too: the third entry, for example, must leave the News flag at 0
    // although it forces news retrieval.
    for (int job = 0; job < 7; ++job)
      EXPECT_EQ(St().JobRequested[static_cast<std::size_t>(job)], job == r.job ? 1 : 0) << job;
    EXPECT_EQ(St().incoming.ForceNewsRetrieval, r.forceNews);
    EXPECT_EQ(windows.aborts, r.aborts);
  }
  // The window object is local to this test, so the shared state must not keep its address once
  // the test ends.
  St().Windows = nullptr;
}

TEST_F(ViewerDecrypt, DecryptNowQueuesTheShownFileOrAPaneTextCopyAndNothingForAnEmptyPane) {
  Put("Inbox/A.ML0", Message("a"));
  viewer.LoadMessageList(true);
  display.decryptNowVisible = true;
  // With a row shown, the path of the stored file itself is queued and no copy is made.
  viewer.ShownItemIndex = viewer.FindListItem("A.ML0");
  DecryptNow(viewer, display);
  EXPECT_FALSE(display.decryptNowVisible);
  EXPECT_EQ(Queue(), (std::vector<std::string>{Inbox() + "/A.ML0"}));
  EXPECT_TRUE(Kicked());

  EmptyDecryptQueue();
  St().JobRequested = {};
  // Index 0 means that no row is shown, and the pane's tag then decides: "" queues nothing, "Text"
  // has the pane's text written to a file in the work folder.
  viewer.ShownItemIndex = 0;
  display.pane.tag = "";
  DecryptNow(viewer, display);
  EXPECT_TRUE(Queue().empty());
  EXPECT_FALSE(Kicked());

  display.pane.tag = "Text";
  display.pane.text = "-----BEGIN PGP MESSAGE-----\r\nxyz\r\n-----END PGP MESSAGE-----";
  DecryptNow(viewer, display);
  ASSERT_EQ(Queue().size(), 1u);
  EXPECT_EQ(fs::path(Queue()[0]).parent_path(), fs::path(work));
  EXPECT_EQ(test::FileText(Queue()[0]), display.pane.text);  // no line break added
  EXPECT_TRUE(Kicked());
}

TEST_F(ViewerDecrypt, DecryptSelectedQueuesReceivedFilesAndPutsOldDecryptedCopiesInTheTrash) {
  Put("Inbox/AAAAAAAA.ML0", Message("both"));
  Put("Inbox/AAAAAAAA.ML1", Message("old decryption"));
  Put("Inbox/BBBBBBBB.ML1", Message("received file gone"));
  Put("Inbox/CCCCCCCC.ML0", Message("received only"));
  Put("Inbox/DDDDDDDD.ML0", Message("not selected"));
  fs::create_directories(root + "/Trash");
  viewer.LoadMessageList(true);
  // The first message has both files, so its row is the ".ML1" one, yet the ".ML0" file is what
  // gets queued. The second has no ".ML0" and drops out, which leaves two queue entries for three
  // selected rows.
  Select({"AAAAAAAA.ML1", "BBBBBBBB.ML1", "CCCCCCCC.ML0"});
  DecryptSelected(viewer, Rename);

  EXPECT_EQ(Queue(),
            (std::vector<std::string>{Inbox() + "/AAAAAAAA.ML0", Inbox() + "/CCCCCCCC.ML0"}));
  EXPECT_TRUE(Kicked());
  EXPECT_FALSE(Exists("Inbox/AAAAAAAA.ML1"));
  EXPECT_TRUE(Exists("Inbox/BBBBBBBB.ML1"));  // nothing to decrypt it from: kept
  // The name in the trash is chosen by the command, so the test has to list the folder to find it.
  // The length of 12 is 8 characters of stem plus 4 for ".ML1".
  std::vector<std::string> trash;
  for (const auto& e : fs::directory_iterator(root + "/Trash"))
    trash.push_back(e.path().filename().string());
  ASSERT_EQ(trash.size(), 1u);
  EXPECT_EQ(trash[0].size(), 12u);  // a new 8-character stem
  EXPECT_EQ(fs::path(trash[0]).extension(), ".ML1");
  EXPECT_EQ(test::FileText(root + "/Trash/" + trash[0]), Message("old decryption"));
}

TEST_F(ViewerDecrypt,
       DecryptSelectedKeepsTheDecryptedCopyAndQueuesNothingWhenItCannotGoToTheTrash) {
  Put("Inbox/AAAAAAAA.ML0", Message("both"));
  Put("Inbox/AAAAAAAA.ML1", Message("old decryption"));
  viewer.LoadMessageList(true);
  Select({"AAAAAAAA.ML1"});
  // Throws std::system_error, the base class of what fs::rename throws. The empty queue afterwards
  // shows that a received file may be queued only once its old decrypted copy has been moved;
  // otherwise a failed move would leave a request behind.
  DecryptSelected(viewer, [](const std::string&, const std::string&) {
    throw std::system_error(std::make_error_code(std::errc::no_space_on_device));
  });
  EXPECT_TRUE(Queue().empty());
  EXPECT_TRUE(Exists("Inbox/AAAAAAAA.ML1"));
  EXPECT_EQ(fx.ui.Count("MsgBox"), 1);
  EXPECT_NE(fx.ui.asked.back().text.find(Inbox() + "/AAAAAAAA.ML1"), std::string::npos);
}

// One input file and what the queued files must hold, in queue order. Comparing contents and not
// paths avoids relying on the names given to the work files.
struct FileCase {
  const char* name;
  std::string content;
  std::vector<std::string> queued;  // the queued files' contents; "" entry: the whole copy
};

// The blocks already use CRLF, so a part cut out of a file with mixed line ends can be compared
// with them unchanged. The two differ in one body line, which makes a wrong order of parts
// visible.
const std::string kEnc1 =
    "-----BEGIN PGP MESSAGE-----\r\n\r\nhQEMA1\r\n-----END PGP MESSAGE-----\r\n";
const std::string kEnc2 =
    "-----BEGIN PGP MESSAGE-----\r\n\r\nhQEMA2\r\n-----END PGP MESSAGE-----\r\n";
// Has no end line of its own, so its block has to run on to the end line of the message placed
// after it.
const std::string kSigned = "-----BEGIN PGP SIGNED MESSAGE-----\r\nHash: SHA1\r\n\r\nhello\r\n";

// With one block or none, the whole copy is queued, text around the block included and line ends
// turned into CRLF. From two blocks on, each becomes its own file and the text between is dropped:
// in the second case "a", "between" and "tail" vanish and three files remain. In the unended case
// the second part runs to the end of the file and gains a closing CRLF.
TEST_F(ViewerDecrypt, DecryptFileQueuesTheCopyOrOneFilePerBlockAndLeavesTheChosenFileAlone) {
  const FileCase cases[] = {
      {"OneBlockQueuesTheWholeCopy",
       "intro\n" + kEnc1 + "outro\n",
       {"intro\r\n" + kEnc1 + "outro\r\n"}},
      {"ThreeBlocksQueueThreeParts",
       "a\n" + kEnc1 + "between\n" + kEnc2 + "\n" + kEnc1 + "tail\n",
       {kEnc1, kEnc2, kEnc1}},
      {"SignedBlockRunsToTheNextMessageEnd", kSigned + kEnc2, {kSigned + kEnc2}},
      {"UnendedSecondBlockRunsToTheEnd",
       kEnc1 + "-----BEGIN PGP MESSAGE-----\nabc",
       {kEnc1, "-----BEGIN PGP MESSAGE-----\r\nabc\r\n"}},
      {"NoBlockQueuesTheCopy", "plain\r\n", {"plain\r\n"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The number of work files is compared with the number of queued ones below, so leftovers of
    // the previous case would spoil the count.
    for (const auto& f : WorkFiles()) fs::remove(f);
    EmptyDecryptQueue();
    St().JobRequested = {};
    // Written outside the work folder, so the user's own file is not counted as a temporary one.
    const std::string chosen = fx.dir.Write("pick/chosen.asc", c.content).string();
    fx.ui.fileAnswers.push_back(chosen);
    DecryptMenu(1, viewer, Rename);
    EXPECT_EQ(St().PData[PD::DecryptFileLast], chosen);
    EXPECT_EQ(test::FileText(chosen), c.content);
    std::vector<std::string> contents;
    for (const auto& q : Queue()) contents.push_back(test::FileText(q));
    EXPECT_EQ(contents, c.queued);
    EXPECT_EQ(WorkFiles().size(), c.queued.size());  // the copy goes when parts are queued
    EXPECT_TRUE(Kicked());
  }
}

TEST_F(ViewerDecrypt, DecryptFileCancelledOrUnreadableQueuesNothing) {
  St().PData[PD::DecryptFileLast] = "/kept/last.asc";
  // No file answer has been scripted, which the dialog reports as a cancel. It still shows that
  // the file name of the remembered path is offered, without its folder, and that cancelling
  // leaves that path alone.
  DecryptMenu(1, viewer, Rename);  // the dialog is cancelled
  EXPECT_EQ(fx.ui.asked.back().title, "L67");
  EXPECT_EQ(fx.ui.asked.back().text, "last.asc");
  EXPECT_EQ(St().PData[PD::DecryptFileLast], "/kept/last.asc");
  EXPECT_TRUE(Queue().empty());

  fx.ui.fileAnswers.push_back((fx.dir / "missing.asc").string());
  DecryptMenu(1, viewer, Rename);
  EXPECT_EQ(fx.ui.Count("MsgBox"), 1);
  // Masking tests for the critical flag alone, whatever else the style carries.
  EXPECT_EQ(fx.ui.asked.back().style & mb::Critical, mb::Critical);
  EXPECT_TRUE(Queue().empty());
  // A failed read must not leave a partly written copy in the work folder.
  EXPECT_TRUE(WorkFiles().empty());
}

TEST_F(ViewerDecrypt, DecryptClipboardQueuesTrimmedLines) {
  // Mixes LF and a lone CR as line ends and puts blanks around the text. Four lines result, the
  // second one empty, each trimmed and closed with CRLF.
  clipboard.text = "  -----BEGIN PGP MESSAGE-----  \n\n  hQEMA  \r-----END PGP MESSAGE-----";
  DecryptMenu(0, viewer, Rename);
  ASSERT_EQ(Queue().size(), 1u);
  EXPECT_EQ(test::FileText(Queue()[0]),
            "-----BEGIN PGP MESSAGE-----\r\n\r\nhQEMA\r\n-----END PGP MESSAGE-----\r\n");
  EXPECT_TRUE(Kicked());

  EmptyDecryptQueue();
  clipboard.text.clear();
  DecryptMenu(0, viewer, Rename);  // an empty clipboard is one empty line, not a failure
  ASSERT_EQ(Queue().size(), 1u);
  EXPECT_EQ(test::FileText(Queue()[0]), "\r\n");
  EXPECT_EQ(fx.ui.Count("MsgBox"), 0);
}

TEST_F(ViewerDecrypt, CancelEmptiesTheQueueStopsThePassAndAsksForNoPass) {
  AddToDecryptQueue(Inbox() + "/A.ML0");
  AddToDecryptQueue(Inbox() + "/B.ML0");
  // Cleared after the queue is filled, so that a request seen at the end could come only from the
  // cancel entry.
  St().JobRequested = {};
  // The cancel entry reports through the main window's status texts, so that model is loaded
  // before the command runs.
  LoadMainWindowModel();
  DecryptMenu(3, viewer, Rename);
  EXPECT_TRUE(Queue().empty());
  EXPECT_TRUE(St().DecryptCancel);
  EXPECT_EQ(St().main->viewerStat[1], "L479");
  EXPECT_FALSE(Kicked());
}

}  // namespace
}  // namespace zvl
