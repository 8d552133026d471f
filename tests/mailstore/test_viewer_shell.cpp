#include <gtest/gtest.h>

#include "core/pdata_cells.h"
#include "core/state.h"
#include "mailstore/viewer_shell.h"
#include "support/state_fixture.h"

namespace zvl {
namespace {

TEST(ViewerShell, ViewChoiceTogglesBetweenTheListsAndFullTextReturnsToTheStoredOne) {
  test::StateFixture fx;
  ViewChoice v = StoredViewChoice();
  EXPECT_TRUE(v.shortList);
  ChooseList(v, true);  // Ctrl+L
  EXPECT_TRUE(v.longList);
  EXPECT_EQ(St().PData[PD::ViewerShortList], "False");
  ChooseList(v, true);  // again: back to the short list
  EXPECT_TRUE(v.shortList);
  ChooseList(v, false);  // "&Short List" while it shows: the long list
  EXPECT_TRUE(v.longList);
  ChooseFullText(v);
  EXPECT_TRUE(v.fullText && !v.longList && !v.shortList);
  ChooseList(v, true);  // a list item while full text shows: that list
  EXPECT_TRUE(v.longList && !v.fullText);
  ChooseFullText(v);
  ChooseFullText(v);
  EXPECT_TRUE(v.longList);  // the view stored in the cell
}

TEST(ViewerShell, InboxLettersAndSortColumns) {
  EXPECT_EQ(ViewerCommandLetter("FD"), 'D');
  EXPECT_EQ(ViewerCommandLetter("DR"), 'R');
  EXPECT_EQ(ViewerCommandLetter("F"), 'F');
  EXPECT_EQ(ViewerCommandLetter("x"), 0);
  const int keys[] = {0, 1, 5, 6, 7};
  for (int position = 1; position <= 5; ++position) {
    EXPECT_EQ(SortKeyOfColumn(position), keys[position - 1]);
    EXPECT_EQ(ColumnOfSortKey(keys[position - 1]), position);
  }
  EXPECT_EQ(ColumnCaption(3, 5, false), "Sent+");
  EXPECT_EQ(ColumnCaption(3, 5, true), "Sent-");
  EXPECT_EQ(ColumnCaption(1, 5, true), "      Subject");
}

TEST(ViewerShell, ListColumnsKeepTheirSharesOfTheRoom) {
  // First layout: narrow columns widen to fill the list, in their proportions.
  const ColumnShares first = SharesOfColumns({10, 10, 20, 20, 40}, 500, true);
  EXPECT_EQ(ColumnWidthsFor(first, 500), (std::array<int, 5>{50, 50, 100, 100, 200}));
  EXPECT_EQ(ColumnWidthsFor(first, 1000), (std::array<int, 5>{100, 100, 200, 200, 400}));
  // Stored columns wider than the list are fitted to it at the first layout; columns the user
  // then makes wider than the list stay wider. None falls below the minimum.
  const ColumnShares stored = SharesOfColumns({300, 300, 100, 100, 0}, 400, true);
  EXPECT_EQ(ColumnWidthsFor(stored, 800), (std::array<int, 5>{300, 300, 100, 100, kMinListColumn}));
  const ColumnShares wide = SharesOfColumns({300, 300, 100, 100, 0}, 400, false);
  EXPECT_EQ(ColumnWidthsFor(wide, 800), (std::array<int, 5>{600, 600, 200, 200, kMinListColumn}));
  EXPECT_EQ(SharesOfColumns({10, 10, 10, 10, 10}, 0, true), ColumnShares{});
}

TEST(ViewerShell, TreeHeightFollowsTheViewWithAFloor) {
  const ViewChoice shortList{true, false, false}, longList{false, true, false},
      full{false, false, true};
  EXPECT_EQ(LayOutViewer(9000, 10000, shortList, 756).tree.height, 2484);
  EXPECT_EQ(LayOutViewer(9000, 10000, longList, 756).tree.height, 4100);
  EXPECT_EQ(LayOutViewer(9000, 4000, shortList, 756).tree.height, 1568);
  const ViewerLayout f = LayOutViewer(9000, 10000, full, 756);
  EXPECT_EQ(f.message.top, 0);
  EXPECT_EQ(f.message.height, 10000 - 320);
  EXPECT_EQ(LayOutViewer(9000, 10000, shortList, 756).message.top, 2484 + 12);
}

}  // namespace
}  // namespace zvl
