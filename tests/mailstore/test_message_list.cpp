/*
 * Keeps the message list in step with a folder on disk: LoadMessageList matches rows and MailIndex
 * entries to the files, and SaveMailIndex writes the entries to the folder's index file. New marks
 * come in through ZVL2NEW.IDX, are held in the entries, and outlast a fresh load only if the index
 * was saved. Show opens a folder with a full load, while LoadMessageList(false) refreshes the one
 * already listed. Rows count from 1, but slots in MailIndex count from 0.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "core/markers.h"
#include "mailstore/mail_index.h"
#include "mailstore/viewer_fixture.h"

namespace zvl {
namespace {

namespace fs = std::filesystem;
using test::Message;

class MessageList : public test::ViewerFixture, public ::testing::Test {
 protected:
  // The folder must be set before the load, which takes it from the shared state.
  void Show(const std::string& folder) {
    St().mailstore.CurrentMailFolder = folder;
    viewer.LoadMessageList(true);
  }
};

TEST_F(MessageList, ListsMessagesButNotIndexesBooksOrReplays) {
  Put("Inbox/A.ML0", Message("original"));
  Put("Inbox/A.ML1", Message("decrypted"));
  Put("Inbox/B.ML0", Message("bee"));
  Put("Inbox/B.BK", "book");
  Put("Inbox/B._1", "replay");
  Put("Inbox/note.TXT", "text");
  Put("Inbox/.hidden", "x");
  Show(Inbox());
  // The two files of the pair give a single row, and the decrypted .ML1 is the one listed. Keys
  // are upper-cased, so note.TXT appears as NOTE.TXT.
  EXPECT_EQ(Keys(), (std::vector<std::string>{"A.ML1", "B.ML0", "NOTE.TXT"}));
  const auto& row = viewer.lstMail.Row(viewer.FindListItem("A.ML1"));
  EXPECT_EQ(row.text, "decrypted");
  EXPECT_EQ(row.sender, "a@b.org");
  EXPECT_EQ(row.sentText, "2023-12-05 14:07");
  EXPECT_EQ(row.sizeText, "1");
  EXPECT_EQ(row.icon, "MailBlue");
  EXPECT_EQ(viewer.FindListItem("A.ML0"), -1);
  EXPECT_EQ(viewer.caption, "Viewer - [ 3 messages,0 new]");
}

TEST_F(MessageList, EmptyFileHasEmptySizeCell) {
  Put("Inbox/E.ML0");
  Show(Inbox());
  const auto& row = viewer.lstMail.Row(1);
  EXPECT_EQ(row.sizeText, "");
  // The key is padded to ten digits, so that sizes compared as text still sort by number.
  EXPECT_EQ(row.sizeKey, "0000000000");
  EXPECT_EQ(EntryOf("E.ML0").Kind, kind::TextFile);
}

TEST_F(MessageList, DecryptedCopyReplacesTheShownMessage) {
  Put("Inbox/A.ML0", Message("a"));
  Put("Inbox/B.ML0", Message("b"));
  Show(Inbox());
  viewer.ShowListItem(viewer.FindListItem("A.ML0"));
  Put("Inbox/A.ML1", Message("a decrypted"));
  // Forgets the earlier display, so that the record holds only what the refresh itself shows.
  host.shown.clear();
  viewer.LoadMessageList(false);
  EXPECT_EQ(viewer.FindListItem("A.ML0"), -1);
  const int pos = viewer.FindListItem("A.ML1");
  ASSERT_NE(pos, -1);
  // The row that took over must be shown exactly once, at its new position.
  EXPECT_EQ(host.shown, std::vector<int>{pos});
  EXPECT_EQ(viewer.ShownItemIndex, pos);
}

TEST_F(MessageList, DeletedShownMessageShowsTheRowInItsPlace) {
  for (const char* n : {"A.ML0", "B.ML0", "C.ML0"}) Put(std::string("Inbox/") + n, Message(n));
  Show(Inbox());
  viewer.ShowListItem(3);
  fs::remove(Inbox() + "/C.ML0");
  viewer.LoadMessageList(false);
  EXPECT_EQ(viewer.ShownItemIndex, 2);  // it was the last row: the new last row is shown
  viewer.ShowListItem(1);
  fs::remove(Inbox() + "/A.ML0");
  viewer.LoadMessageList(false);
  // B.ML0 has moved up into row 1, so the number stays the same although the message is another
  // one.
  EXPECT_EQ(viewer.ShownItemIndex, 1);
  EXPECT_EQ(viewer.lstMail.Row(1).key, "B.ML0");
}

TEST_F(MessageList, NewMessageListMarksAndKeepsTheFileBeingRetrieved) {
  Put("Inbox/A.ML0", Message("a"));
  Show(Inbox());
  Put("Inbox/B.ML0", Message("b"));
  // The load must leave this file alone until it is complete: no row for it, and its line stays in
  // the new-message list.
  Put("Inbox/C.ML0", "half written");
  St().FileBeingRetrieved = Inbox() + "/C.ML0";
  // The listed folder in another case still marks; a file of another folder marks nothing.
  Put("Inbox/ZVL2NEW.IDX", Upper(Inbox()) + "/a.ml0\r\n" + Inbox() + "/B.ML0\r\n" + Inbox() +
                               "/C.ML0\r\n/elsewhere/A.ML0\r\n");
  viewer.LoadMessageList(false);
  EXPECT_EQ(Keys(), (std::vector<std::string>{"A.ML0", "B.ML0"}));
  EXPECT_TRUE(EntryOf("A.ML0").IsNew);  // listed before, marked all the same
  EXPECT_TRUE(EntryOf("B.ML0").IsNew);
  EXPECT_EQ(viewer.lstMail.Row(1).icon, "MailRed");
  // Lines that were used and the one for another folder are gone; only the file still being
  // retrieved is left for a later load.
  EXPECT_EQ(fx.dir.Read("Mail/Inbox/ZVL2NEW.IDX"), Inbox() + "/C.ML0\r\n");

  St().FileBeingRetrieved.clear();
  viewer.LoadMessageList(false);
  EXPECT_TRUE(EntryOf("C.ML0").IsNew);
  // With its last line used up, the list file is deleted and not left empty.
  EXPECT_FALSE(Exists("Inbox/ZVL2NEW.IDX"));
  EXPECT_EQ(viewer.caption, "Viewer - [ 3 messages,3 new]");
}

TEST_F(MessageList, IndexSparesReadingAndKeepsMarks) {
  Put("Inbox/A.ML0", Message("from the file"));
  Put("Inbox/ZVL2NEW.IDX", Inbox() + "/A.ML0\r\n");
  Show(Inbox());
  ASSERT_TRUE(viewer.SaveMailIndex(Inbox()));
  const std::string index = fx.dir.Read("Mail/Inbox/ZVL2Mail.IDX");
  // The 14 characters of the signature and its line break make 16.
  EXPECT_EQ(index.substr(0, 16), "ZVL2_MAILINDEX\r\n");
  EXPECT_NE(index.find("\r\n 1 \r\n"), std::string::npos);  // one new entry

  // The index is trusted: a changed file keeps the subject it had.
  Put("Inbox/A.ML0", Message("changed"));
  Show(Inbox());
  EXPECT_EQ(viewer.lstMail.Row(1).text, "from the file");
  // The first load used up the new-message list, so this mark can only have come from the index.
  EXPECT_TRUE(EntryOf("A.ML0").IsNew);
}

TEST_F(MessageList, IndexOfAnotherFolderIsDeletedAndFilesRead) {
  Put("Inbox/A.ML0", Message("real"));
  MailIndexEntry e;
  e.FileName = "A.ML0";
  e.Kind = kind::Received;
  e.Subject = "stale";
  e.IsNew = true;
  // An index records the folder it was made for. Here the path is another one, so neither its
  // subject nor its mark may be taken over.
  Put("Inbox/ZVL2MAIL.IDX", FolderIndexText("/somewhere/else", {e}));
  Show(Inbox());
  EXPECT_EQ(viewer.lstMail.Row(1).text, "real");
  EXPECT_FALSE(EntryOf("A.ML0").IsNew);
  EXPECT_FALSE(Exists("Inbox/ZVL2MAIL.IDX"));
  // An index of another folder is dropped without a message, unlike the damaged one in the next
  // test.
  EXPECT_EQ(fx.ui.Count("MsgBox"), 0);
}

TEST_F(MessageList, DamagedIndexFailsTheLoadOnce) {
  Put("Inbox/A.ML0", Message("a"));
  MailIndexEntry e;
  e.FileName = "A.ML0";
  std::string text = FolderIndexText(Inbox(), {e});
  // Both texts stand for a date field, and 10 is the length of the one replaced. Were it not
  // found, replace would throw, so a change of the index format shows up here.
  text.replace(text.find("#00:00:00#"), 10, "#not a date#");
  Put("Inbox/ZVL2MAIL.IDX", text);
  Show(Inbox());
  ASSERT_EQ(fx.ui.Count("MsgBox"), 1);
  EXPECT_EQ(fx.ui.asked[0].text.substr(0, 13), "List failed\r\r");
  EXPECT_TRUE(viewer.MailIndex.empty());
  EXPECT_EQ(viewer.lstMail.Count(), 0);
  // Deleting the damaged index lets the next visit read the files themselves, so the failure does
  // not come back.
  EXPECT_FALSE(Exists("Inbox/ZVL2MAIL.IDX"));
  Show(Inbox());
  EXPECT_EQ(Keys(), std::vector<std::string>{"A.ML0"});
}

// A sender's encoded line feed must not reach the index, where it would forge the lines after
// the subject and cost the folder its index and marks at every second visit.
TEST_F(MessageList, AnEncodedLineFeedInTheSubjectKeepsTheIndexWhole) {
  Put("Inbox/A.ML0", Message("=?ISO-8859-1?Q?hello=0A#TRUE#?="));
  Put("Inbox/B.ML0", Message("next"));
  Put("Inbox/ZVL2NEW.IDX", Inbox() + "/B.ML0\r\n");
  // Each round reads the index saved by the round before, so a line forged in the first would do
  // its damage in the second.
  for (int visit = 0; visit < 3; ++visit) {
    Show(Inbox());
    ASSERT_TRUE(viewer.SaveMailIndex(Inbox()));
  }
  EXPECT_EQ(fx.ui.Count("MsgBox"), 0);
  EXPECT_EQ(Keys(), (std::vector<std::string>{"A.ML0", "B.ML0"}));
  // The subject is cut at the decoded line feed, so the text behind it does not reach the index.
  EXPECT_EQ(EntryOf("A.ML0").Subject, "hello");
  EXPECT_TRUE(EntryOf("B.ML0").IsNew) << "the new mark survives in the index";
}

TEST_F(MessageList, FreeSlotsAreKeptWrittenAndReused) {
  for (const char* n : {"A.ML0", "B.ML0", "C.ML0"}) Put(std::string("Inbox/") + n, Message(n));
  Show(Inbox());
  fs::remove(Inbox() + "/A.ML0");
  fs::remove(Inbox() + "/B.ML0");
  viewer.LoadMessageList(false);
  // Removed messages leave their slots free and the others do not move up, so the slot number held
  // by the row of C.ML0 stays right.
  ASSERT_EQ(viewer.MailIndex.size(), 3u);
  EXPECT_EQ(viewer.MailIndex[0].FileName, "");
  EXPECT_EQ(Keys(), std::vector<std::string>{"C.ML0"});
  viewer.SaveMailIndex(Inbox());
  std::vector<MailIndexEntry> read;
  std::string error;
  ASSERT_EQ(ReadFolderIndex(fx.dir.Read("Mail/Inbox/ZVL2Mail.IDX"), Inbox(), read, error),
            IndexReadResult::Ok);
  // Free slots are written to the file too, so the entries read back are three again.
  EXPECT_EQ(read.size(), 3u);

  Put("Inbox/D.ML0", Message("d"));
  viewer.LoadMessageList(false);
  // The first free slot is taken before MailIndex grows, so D.ML0 gets slot 0 although C.ML0 was
  // there earlier.
  EXPECT_EQ(viewer.MailIndex[0].FileName, "D.ML0");
  EXPECT_EQ(viewer.lstMail.Row(viewer.FindListItem("D.ML0")).slot, 0);
}

TEST_F(MessageList, EmptyFolderDeletesItsIndex) {
  Put("Inbox/ZVL2MAIL.IDX", FolderIndexText(Inbox(), {}));
  Show(Inbox());
  EXPECT_EQ(viewer.lstMail.Count(), 0);
  // With no messages to record, saving removes the file instead of writing an empty index.
  viewer.SaveMailIndex(Inbox());
  EXPECT_FALSE(Exists("Inbox/ZVL2MAIL.IDX"));
}

TEST_F(MessageList, QueuedForDecryptShowsKeyUntilItLeaves) {
  Put("Inbox/A.ML0", Message("a"));
  St().DecryptQueue = {Upper(Inbox()) + "/A.ML0"};
  St().DecryptQueueCount = 1;
  Show(Inbox());
  EXPECT_EQ(viewer.lstMail.Row(1).icon, "Key");
  // Only the count is reset and the path stays in the queue, so the count decides how much of the
  // queue is valid.
  St().DecryptQueueCount = 0;
  viewer.LoadMessageList(false);
  EXPECT_EQ(viewer.lstMail.Row(1).icon, "MailWhite");
}

// A Ui that asks for another load from inside the first load's message box.
class ReenteringUi : public test::ScriptedUi {
 public:
  MailViewer* viewer = nullptr;
  // Starts at -1, a count no list can have, so a box that never opened differs from one that saw
  // no rows.
  int rowsWhenAsked = -1;
  int MsgBox(const std::string& text, int style, const std::string& title) override {
    // Recorded before the nested load is asked for, and the test sees it as 0: the failed load has
    // already cleared its rows.
    rowsWhenAsked = viewer->lstMail.Count();
    viewer->LoadMessageList(true);
    return ScriptedUi::MsgBox(text, style, title);
  }
};

TEST_F(MessageList, LoadAskedDuringALoadRunsAfterIt) {
  ReenteringUi ui;
  ui.viewer = &viewer;
  St().ui = &ui;
  Put("Inbox/A.ML0", Message("a"));
  // Signature and folder are right, so the load gets as far as the entry and fails on the value
  // "#maybe#", which opens the box.
  Put("Inbox/ZVL2MAIL.IDX",
      "ZVL2_MAILINDEX\r\n" + Upper(Inbox()) + "\r\n\r\n\x04\r\nA.ML0\r\n#maybe#\r\n");
  Show(Inbox());
  EXPECT_EQ(ui.rowsWhenAsked, 0);  // the second load had not run inside the box
  EXPECT_EQ(ui.Count("MsgBox"), 1);
  EXPECT_EQ(Keys(), std::vector<std::string>{"A.ML0"});  // and ran after it
  // The local ui is destroyed when the test body ends, before the fixture, so the shared state
  // must not go on pointing at it.
  St().ui = &fx.ui;
}

}  // namespace
}  // namespace zvl
