#pragma once
// The viewer window's own rules as plain logic: the three views, the sort columns, the inbox
// letters and the layout in twips. The window applies what these give.
#include <array>
#include <string>

namespace zvl {

// "&Short List", "&Long List", "&Full Text": exactly one is checked.
struct ViewChoice {
  bool shortList = true, longList = false, fullText = false;
};
// The view stored in PData(160) ("False" long, else short).
ViewChoice StoredViewChoice();
// "&Full Text" chosen (Ctrl+U, a double click in the pane): toggles it.
void ChooseFullText(ViewChoice& view);
// "&Short List" (false) or "&Long List" (true, also Ctrl+L): choosing the view that shows
// switches to the other list. Stores the list view in PData(160).
void ChooseList(ViewChoice& view, bool longList);

// The inbox letter a tick runs: the first of "R", "D", "F" in the tag, or 0.
char ViewerCommandLetter(const std::string& tag);

// Sort keys of the message list: the column positions 1..5 sort by keys 0, 1, 5, 6, 7.
int SortKeyOfColumn(int position);
// The visible column (1..5) a sort key marks; 0 for none.
int ColumnOfSortKey(int key);
// The caption of a visible column (1..5) when `sortKey`/`descending` is the list's order.
std::string ColumnCaption(int position, int sortKey, bool descending);

// The five visible list columns keep their shares of the list's room as the window changes
// size, so they widen with it.
using ColumnShares = std::array<double, 5>;
// The shares of `widths` (pixels) in `room` pixels; with `fill` (the first layout of the shown
// window) the columns are made to fill the room exactly, in the proportions they had, whatever
// size the window had when they were stored.
ColumnShares SharesOfColumns(const std::array<int, 5>& widths, int room, bool fill);
// The widths (pixels) of the columns for `room` pixels; each at least kMinListColumn.
constexpr int kMinListColumn = 12;
std::array<int, 5> ColumnWidthsFor(const ColumnShares& shares, int room);

struct Rect {
  long left = 0, top = 0, width = 0, height = 0;
};

// The minimum outer size of the window, in twips.
constexpr long kViewerMinWidth = 5388, kViewerMinHeight = 4476;
// The design size used on first run.
constexpr long kViewerDesignWidth = 8556, kViewerDesignHeight = 6924;

// Where everything sits for an inner size W x H (twips), after the minimum size rule.
struct ViewerLayout {
  Rect tree, list, message;  // message: fraMessage
  Rect stat[3];              // lblStat(0..2)
  Rect tabs, page;           // inside fraMessage
  long tabWidth = 0;
  long trashLeft[2] = {0, 0}, navigateLeft[2] = {0, 0};
  Rect pane;  // inside a page
  long headersLeft = 0, rawLeft = 0, replyLabelLeft = 0, replyBoxLeft = 0, openBookLeft = 0;
  Rect attachList;  // inside the attachment page
  long noticeTop[2] = {0, 0}, noticeWidth = 0, buttonsTop = 0, saveRight = 0, saveOpenLeft = 0;
  int attachColumns[4] = {0, 0, 0, 0};  // pixels
};
ViewerLayout LayOutViewer(long width, long height, const ViewChoice& view, long statusLabelWidth);

}  // namespace zvl
