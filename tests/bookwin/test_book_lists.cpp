/*
 * Checks how a window rebuilds its menus and drop-down lists from the program state. A test
 * changes profile, directive or nym cells, calls Refresh with a section name and reads the lists
 * and the enabled flags of the document. Opening a window already fills the lists, so cells
 * changed later need a Refresh to show.
 */
#include <gtest/gtest.h>

#include "bookwin/bookwin_fixture.h"

namespace zvl {
namespace {

class BookListsTest : public ::testing::Test, public test::BookWinFixture {
 public:
  // Returns a reference, so a test can write the cell in place.
  std::string& Prof(int row, std::size_t col) {
    return St().UserProf[static_cast<std::size_t>(row)][col];
  }
};

TEST_F(BookListsTest, QueueViaAndReplayViaFollowTheProfiles) {
  auto w = Open(0, SaveBookFile("a.BK"));
  Prof(18, SendCol::Server) = "mail.example:25";  // menu index 3, no nickname
  Prof(18, SendCol::Enabled) = "1";
  Prof(19, SendCol::Name) = "noserver";  // menu index 4: hidden
  Prof(19, SendCol::Enabled) = "1";
  Prof(UserProfRow::UnixSend, UnixCol::Enabled) = "1";
  // The default is stored as a menu index counted from 0. Index 3 is therefore ticked, although
  // its caption, which counts from 1, reads SMTP 4.
  Prof(UserProfRow::SendFirst, SendCol::DefaultProfile) = "3";
  w->Refresh("Profiles");
  const auto& q = w->lists.mnuQue;
  EXPECT_EQ(q[3].caption, "SMTP 4");
  EXPECT_TRUE(q[3].visible && q[3].enabled && q[3].checked);
  EXPECT_FALSE(q[4].visible);
  EXPECT_EQ(q[4].caption, "noserver");
  EXPECT_EQ(q[15].caption, "UNIX");
  EXPECT_TRUE(q[15].visible && q[15].enabled);
  EXPECT_FALSE(w->lists.mnuReplay[3].enabled);              // no replay file yet
  EXPECT_EQ(w->lists.mnuQueDef.caption, "L248  [SMTP 3]");  // the resolved name counts from 0
  EXPECT_TRUE(w->doc->chkQueEnabled[0]);
  EXPECT_FALSE(w->doc->chkQueEnabled[1]);

  dir.Write("a._AA", "replay");
  // Switching the UNIX profile off greys its item but leaves it visible, whereas a profile without
  // a server is hidden.
  Prof(UserProfRow::UnixSend, UnixCol::Enabled) = "0";
  w->Refresh("Profiles");
  EXPECT_TRUE(w->lists.mnuReplay[3].enabled);
  EXPECT_TRUE(w->lists.mnuQue[15].visible);
  EXPECT_FALSE(w->lists.mnuQue[15].enabled);
  EXPECT_TRUE(w->doc->chkQueEnabled[1]);
  // rfind with position 0 tests for a prefix; the date that follows depends on when the replay
  // file was written.
  EXPECT_EQ(w->ReplayDateText.rfind("L236 ", 0), 0u) << w->ReplayDateText;
  EXPECT_EQ(w->lists.chkQueTip[1].rfind("L235 L232 SMTP 3   - L236 ", 0), 0u);
}

TEST_F(BookListsTest, AnOverrideNamingNoProfileDisablesQueueAndReplay) {
  // The replay file exists before the window opens, so a disabled replay box must come from the
  // override in cell 10 and not from a lacking file.
  dir.Write("a._@@", "replay");
  auto w = Open(0, SaveBookFile("a.BK", "", {{10, "nosuch"}}));
  EXPECT_FALSE(w->doc->chkQueEnabled[0]);
  EXPECT_FALSE(w->doc->chkQueEnabled[1]);
  EXPECT_FALSE(w->lists.mnuQueDef.enabled);
  EXPECT_FALSE(w->lists.mnuReplayDef.enabled);
  EXPECT_EQ(w->lists.mnuReplayDef.caption, "L247  [nosuch]");
  EXPECT_TRUE(w->QueueViaAvailable);  // once seen, stays
}

struct LatentCase {
  const char* name;
  const char* directives;
  std::vector<std::string> latency;  // the latency box's entries afterwards
  std::size_t pickerLines;
};
void PrintTo(const LatentCase& c, std::ostream* os) { *os << c.name; }

class LatentTest : public ::testing::TestWithParam<LatentCase>, public test::BookWinFixture {};

TEST_P(LatentTest, DirectiveListFillsTheLatencyBox) {
  const auto& c = GetParam();
  auto w = Open(0, SaveBookFile("a.BK"));
  // Not among the entries, so the last check shows that a refresh keeps typed text.
  w->doc->cboLatent = "typed";
  St().Cnf[CnfSec::Books][CnfBooks::DirectiveChoices] = c.directives;
  w->Refresh("HeaderChoice");
  EXPECT_EQ(w->lists.cboLatent, c.latency);
  EXPECT_EQ(w->lists.cboHeaders[2].size(), c.pickerLines);
  EXPECT_EQ(w->doc->cboLatent, "typed");
}

// The directive name matches in any case and its value is trimmed. An empty Latent-Time line still
// replaces the standard entries, leaving none, and it still counts as a picker line.
INSTANTIATE_TEST_SUITE_P(
    BookLists, LatentTest,
    ::testing::Values(LatentCase{"NoLatentLineKeepsTheEntries",
                                 "Hash: x\r\n",
                                 {"+0:00", "+1:00r", "+2:00r", "+3:00r", "+4:00r", "+5:00r",
                                  "+6:00r", "+7:00r", "+8:00r", "+9:00r", "+10:00r"},
                                 1},
                      LatentCase{"LatentLinesReplaceTheEntriesInOrder",
                                 "LATENT-TIME: +3:00\r\nHash: x\r\nLatent-Time:  +0:30r \r\n",
                                 {"+3:00", "+0:30r"},
                                 3},
                      LatentCase{"AnEmptyLatentLineAddsNoEntry", "Latent-Time:\r\n", {}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BookListsTest, AFullNymRegistryAndSectionNamesAreExact) {
  auto w = Open(0, SaveBookFile("a.BK"));
  // Every row is filled, so nym0 to nym200 must give 201 entries, with the last row included. The
  // lower-case section name before that refreshes nothing.
  for (std::size_t r = 0; r < St().Nyms.size(); ++r)
    St().Nyms[r][0] = "nym" + std::to_string(r) + "@example";
  w->Refresh("remailers");
  EXPECT_TRUE(w->lists.cboNym.empty());
  w->Refresh("Nyms");
  EXPECT_EQ(w->lists.cboNym.size(), 201u);
  EXPECT_EQ(w->lists.cboNym.back(), "nym200@example");
}

}  // namespace
}  // namespace zvl
