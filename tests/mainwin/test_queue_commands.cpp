// The Queue menu over listed pairs: menu states, Delete and Give Priority on selections, the
// profile label edit, Clear Que and the column sort.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/util_date.h"
#include "mainwin/queue_commands.h"
#include "send_fixture.h"

namespace zvl::test {
namespace {

namespace fs = std::filesystem;

// Fixture for commands on listed pairs. An item's key is "K" plus the slot of its queue entry, and
// the helpers use that to go from slots to list items and back.
class QueueCommands : public SendTest {
 protected:
  QueueCommands() {
    RestoreMainWindowFirst();  // the list's columns
    // The send switch starts on, so that a test can see an abort turn it off.
    Main().chkSend = 1;
    St().LangText[LangId::UnexpectedError] = "L0";
    St().LangText[LangId::Confirm] = "L95";
  }
  // Only adds to the selection: items that are already selected stay selected.
  void Select(const std::vector<int>& slots) {
    for (auto& item : Main().lstQItems)
      for (int s : slots)
        if (item.key == "K" + std::to_string(s)) item.selected = true;
  }
  void Current(int slot) { Main().lstQCurrent = "K" + std::to_string(slot); }
  // File names in the order the list shows them, so this checks the sort as well as the content.
  // Key "K12" leads to slot 12.
  std::vector<std::string> ListedStems() {
    std::vector<std::string> out;
    for (const auto& item : Main().lstQItems)
      out.push_back(fs::path(Entry(std::stoi(item.key.substr(1))).FileName).filename());
    return out;
  }
};

TEST_F(QueueCommands, MenuStates) {
  auto& m = Main();
  OpenQueueMenu();
  // Joined with ||, so a single enabled item is enough to fail the check.
  EXPECT_FALSE(m.mnuChangeProfileEnabled || m.mnuViewQueEnabled || m.mnuMultiQueEnabled[0] ||
               m.mnuMultiQueEnabled[1]);
  EXPECT_TRUE(m.mnuRefreshQueEnabled[0] && m.mnuRefreshQueEnabled[1]);

  const int slot = Pair("MENU0001", "A");
  Current(slot);
  // The current entry is also the one being sent, which blocks editing and viewing it. The two
  // refresh items are off during a send, while the commands for several items stay on.
  St().mainwin.SendingIndex = slot;
  St().mainwin.Sending = true;
  OpenQueueMenu();
  EXPECT_FALSE(m.mnuChangeProfileEnabled || m.mnuViewQueEnabled);
  EXPECT_TRUE(m.mnuMultiQueEnabled[0] && m.mnuMultiQueEnabled[1]);
  EXPECT_FALSE(m.mnuRefreshQueEnabled[0] || m.mnuRefreshQueEnabled[1]);
}

// Neighbours are chosen on purpose: when the first item is removed the second moves into its
// place, and a loop that simply stepped on would skip it.
TEST_F(QueueCommands, DeleteThreeAdjacentSelectedItems) {
  const int a = Pair("DELE0001", "A"), b = Pair("DELE0002", "A"), c = Pair("DELE0003", "A");
  Pair("DELE0004", "A");
  Select({a, b, c});
  fx.ui.msgBoxAnswers = {mb::OK};
  ClickMultiQue(1);
  for (const char* stem : {"DELE0001", "DELE0002", "DELE0003"}) EXPECT_FALSE(Queued(stem)) << stem;
  EXPECT_EQ(ListedStems(), (std::vector<std::string>{"DELE0004"}));
  EXPECT_EQ(fx.ui.asked[0].text, "L299");
}

TEST_F(QueueCommands, DeleteKeepsTheEntryBeingSentAndAsksToAbort) {
  const int a = Pair("SEND0001", "A"), b = Pair("SEND0002", "A");
  Select({a, b});
  St().mainwin.SendingIndex = a;
  // The first answer confirms the deletion, the second replies to the question about aborting the
  // send. The other selected entry is deleted although that reply is No.
  fx.ui.msgBoxAnswers = {mb::OK, mb::No};
  ClickMultiQue(1);
  EXPECT_TRUE(Queued("SEND0001"));
  EXPECT_FALSE(Queued("SEND0002"));
  ASSERT_EQ(fx.ui.Count("MsgBox"), 2);
  EXPECT_EQ(fx.ui.asked[1].text, "L303");
  EXPECT_EQ(Main().chkSend, 1);  // No leaves the send running

  Select({a});
  // Yes turns the send switch off and marks the abort, but the pair stays in the queue: this
  // command never deletes the entry being sent.
  fx.ui.msgBoxAnswers = {mb::OK, mb::Yes};
  ClickMultiQue(1);
  EXPECT_EQ(Main().chkSend, 0);
  EXPECT_EQ(Main().cmdAbortTag, "True");
  EXPECT_TRUE(Queued("SEND0001"));
}

TEST_F(QueueCommands, GivePriorityLeavesTheEntryBeingSent) {
  const int a = Pair("PRIO0001", "A"), b = Pair("PRIO0002", "A");
  Select({a, b});
  St().mainwin.SendingIndex = a;
  ClickMultiQue(0);
  EXPECT_EQ(Entry(a).Status, "L286");
  EXPECT_EQ(Entry(b).Status, "L302");
  EXPECT_EQ(fx.ui.Count("MsgBox"), 0);
  // Cell 2 repeats the entry's status, so the list must be updated together with the entries.
  for (const auto& item : Main().lstQItems)
    EXPECT_EQ(item.cells[2], Entry(std::stoi(item.key.substr(1))).Status);
}

TEST_F(QueueCommands, ProfileLabelEdit) {
  const int slot = Pair("LABL0001", "A", "b", "To: bob@b.example", "Subject: s\r\n");
  Current(slot);
  const std::string before = FileText(queue / "LABL0001.Q0");
  // A label of blanks only is refused with false, and the control file is not rewritten.
  EXPECT_FALSE(QueueLabelEdited("   "));
  EXPECT_EQ(FileText(queue / "LABL0001.Q0"), before);

  // Blanks are trimmed before the cut to 12 characters. Cutting first would count the two leading
  // blanks and end at J instead of L.
  EXPECT_TRUE(QueueLabelEdited("  ABCDEFGHIJKLMNOPQRST"));
  EXPECT_EQ(Entry(slot).Profile, "ABCDEFGHIJKL");
  EXPECT_EQ(FileText(queue / "LABL0001.Q0"),
            "ZVL2_QMAIL\r\n#" + GeneralDateText(Entry(slot).Created) +
                "#\r\nABCDEFGHIJKL\r\nbook\r\n\r\nTo: bob@b.example\r\nSubject: s\r\n");
  // The rewrite must leave no .tmj file in the queue folder.
  for (const auto& f : fs::directory_iterator(queue)) EXPECT_NE(f.path().extension(), ".tmj");

  // While an entry is being sent its label is locked: the edit returns false and the old label
  // stays.
  St().mainwin.SendingIndex = slot;
  EXPECT_FALSE(QueueLabelEdited("Other"));
  EXPECT_EQ(Entry(slot).Profile, "ABCDEFGHIJKL");
}

TEST_F(QueueCommands, ReliableControlFileBecomesAQueueControlFile) {
  St().UserProf[15][SendCol::DefaultProfile] = "0";
  std::ofstream(queue / "RELI0001.Q0", std::ios::binary)
      << "RURE_MAIL\r\nold\r\nX: y\r\nTo: carol@c.example\r\n";
  std::ofstream(queue / "RELI0001.Q1", std::ios::binary) << "b";
  RefreshQueue();
  // Files written by hand have no slot until a refresh has scanned the folder.
  const int slot = Slot("RELI0001");
  Current(slot);
  EXPECT_TRUE(QueueLabelEdited("New"));
  // The first two lines, "RURE_MAIL" and "old", give way to marker, date and label. Everything
  // from "X: y" on is carried over unchanged.
  EXPECT_EQ(FileText(queue / "RELI0001.Q0"), "ZVL2_QMAIL\r\n#" +
                                                 GeneralDateText(Entry(slot).Created) +
                                                 "#\r\nNew\r\nX: y\r\nTo: carol@c.example\r\n");
}

TEST_F(QueueCommands, LabelOfARemovedControlFileShowsTheErrorAndKeepsTheItem) {
  const int slot = Pair("GONE0001", "A");
  Current(slot);
  fs::remove(queue / "GONE0001.Q0");
  // The result is true although the rewrite failed. The failure shows in the box, and QueueLock
  // has to be released on this path too.
  EXPECT_TRUE(QueueLabelEdited("New"));
  ASSERT_EQ(fx.ui.Count("MsgBox"), 1);
  EXPECT_EQ(fx.ui.asked[0].text.rfind("L0\r", 0), 0u);
  EXPECT_EQ(fx.ui.asked[0].title, "L4");
  EXPECT_TRUE(Listed(slot));
  EXPECT_FALSE(St().mainwin.QueueLock);
}

TEST_F(QueueCommands, ClearQueCancelsByDefault) {
  Pair("CLER0001", "A");
  ClickRefreshQue(1);  // no answer scripted: the default, Cancel
  EXPECT_TRUE(Queued("CLER0001"));
  EXPECT_EQ(ListedStems().size(), 1u);
  // Cancel is the second button, so this style bit makes it the default.
  EXPECT_EQ(fx.ui.asked[0].style & mb::DefaultButton2, mb::DefaultButton2);

  fx.ui.msgBoxAnswers = {mb::OK};
  ClickRefreshQue(1);
  EXPECT_FALSE(Queued("CLER0001"));
  EXPECT_TRUE(ListedStems().empty());
}

TEST_F(QueueCommands, SizeColumnSortsByValue) {
  Pair("SIZE0001", "A", std::string(1000, 'x'));
  Pair("SIZE0002", "A", std::string(9, 'x'));
  Pair("SIZE0003", "A", std::string(10, 'x'));
  ClickQueueColumn(6);
  // Compared as plain text, the sizes 9, 10 and 1000 would come out as 10, 1000, 9.
  EXPECT_EQ(ListedStems(), (std::vector<std::string>{"SIZE0002", "SIZE0003", "SIZE0001"}));
  // Columns are clicked by a number that starts at 1 but stored from index 0, so column 6 is
  // element 5. The star marks the sorted column.
  EXPECT_EQ(Main().lstQColumns[5].text, "Size*");
  EXPECT_EQ(Main().lstQColumns[0].text, "Profile");
  EXPECT_EQ(Main().lstQSortKey, 10);
}

}  // namespace
}  // namespace zvl::test
