#pragma once
// Where the main window's controls stand, in twips, for a frame (the page of a tab) of a given
// size and the View menu's three list switches. The window converts the rectangles to pixels.
namespace zvl {

struct TwipRect {
  long left = 0, top = 0, width = 0, height = 0;
  long right() const { return left + width; }
  long bottom() const { return top + height; }
};

struct ExplorerLayout {
  TwipRect list[2], pattern[2], tree, recent, open, log;
  bool secondListVisible = false;
};

struct QueueLayout {
  TwipRect list, send, abort, log;
};

// The smallest height of the main window.
inline constexpr long kMainMinHeight = 4452;
// The height of a combo box or button row.
inline constexpr long kRowHeight = 330;

// The explorer tab for a frame W wide and H high: Double List shows the second list, Wide List
// widens the lists, Files on Right puts them on the right of the folder tree. No width or
// height is ever below 0; the tree is at least 1 wide.
ExplorerLayout LayoutExplorer(long W, long H, bool doubleList, bool wideList, bool filesRight);

// The queue tab: the queue list, the Send and Abort places, and the log beside them, right of
// a column `column` wide (1680, or wider where the column's texts need it).
QueueLayout LayoutQueue(long W, long H, long column = 1680);

}  // namespace zvl
