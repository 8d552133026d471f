/*
 * Works out the viewer's view switches, sort columns and layout as plain values. The list view is
 * kept in a PData cell, so the full text view can be left for the list used before it. The other
 * functions compute from their arguments alone: column widths pass through shares of the room, and
 * the layout is built from the window's inner size inwards, each rectangle resting on the ones
 * before it.
 */
#include "mailstore/viewer_shell.h"

#include <algorithm>
#include <cmath>

#include "core/pdata_cells.h"
#include "core/state.h"

namespace zvl {

namespace {
long Round(double v) { return std::lround(v); }
const char* const kColumnKeys[] = {"      Subject", "Sender", "Sent", "Recd", "K"};
}  // namespace

ViewChoice StoredViewChoice() {
  ViewChoice v;
  v.shortList = St().PData[PD::ViewerShortList] != "False";
  v.longList = !v.shortList;
  return v;
}

void ChooseFullText(ViewChoice& view) {
  if (view.fullText) {
    view = StoredViewChoice();
  } else {
    // The stored cell is left alone, so the next toggle finds the former list again.
    view = {false, false, true};
  }
}

void ChooseList(ViewChoice& view, bool longList) {
  // In the full text view neither list shows, so the chosen list is taken as it is and not swapped
  // for the other.
  const bool chosenShows = (longList ? view.longList : view.shortList) && !view.fullText;
  const bool showLong = chosenShows ? !longList : longList;
  view = {!showLong, showLong, false};
  St().PData[PD::ViewerShortList] = view.shortList ? "True" : "False";
}

char ViewerCommandLetter(const std::string& tag) {
  // The order of this list decides, not the order in the tag: "FDR" gives 'R'.
  for (char c : {'R', 'D', 'F'})
    if (tag.find(c) != std::string::npos) return c;
  return 0;
}

// Must stay the inverse of ColumnOfSortKey: column 2 gives key 1, column 3 gives key 5.
int SortKeyOfColumn(int position) { return position <= 2 ? position - 1 : position + 2; }

int ColumnOfSortKey(int key) {
  if (key >= 0 && key <= 1) return key + 1;
  if (key >= 5 && key <= 7) return key - 2;
  return 0;
}

std::string ColumnCaption(int position, int sortKey, bool descending) {
  std::string caption = kColumnKeys[position - 1];
  if (ColumnOfSortKey(sortKey) == position) caption += descending ? "-" : "+";
  return caption;
}

ColumnShares SharesOfColumns(const std::array<int, 5>& widths, int room, bool fill) {
  ColumnShares shares{};
  if (room <= 0) return shares;
  double total = 0;
  for (std::size_t i = 0; i < 5; ++i) total += shares[i] = static_cast<double>(widths[i]) / room;
  // Widths 100, 50, 50, 25, 25 in a room of 500 take up 0.5 of it; divided by that, the shares
  // become 0.4, 0.2, 0.2, 0.1, 0.1.
  if (fill && total > 0)
    for (double& share : shares) share /= total;
  return shares;
}

std::array<int, 5> ColumnWidthsFor(const ColumnShares& shares, int room) {
  std::array<int, 5> widths{};
  for (std::size_t i = 0; i < 5; ++i)
    widths[i] = std::max(kMinListColumn, static_cast<int>(std::lround(shares[i] * room)));
  return widths;
}

ViewerLayout LayOutViewer(long W, long H, const ViewChoice& view, long statWidth) {
  ViewerLayout l;
  // With H = 6924 the short list gets 1720 and the long list 2839; 1568 is the least height of
  // either.
  long treeHeight =
      std::max(1568L, Round((view.longList ? 0.41 : 0.2484157) * static_cast<double>(H)));
  if (view.fullText) treeHeight = 0;
  const long treeWidth = 2184 - 60;
  l.tree = {0, 0, treeWidth, treeHeight};
  l.list = {2184, 0, std::max(0L, W - 2184), treeHeight};
  const long top = view.fullText ? 0 : treeHeight + 12;
  l.message = {0, top, W, std::max(0L, H - 320 - top)};
  l.stat[2] = {W - 756, H - 300, 756, 300};
  l.stat[0] = {0, H - 300, std::max(0L, Round(0.7 * static_cast<double>(W - statWidth - 96))), 300};
  const long s1Left = l.stat[0].width + 24;
  // Takes what lies between the left label and the right one, less gaps of 24 and 48; 0 when they
  // meet.
  l.stat[1] = {s1Left, H - 300, std::max(0L, l.stat[2].left - 48 - s1Left), 300};
  const long h = l.message.height, w = l.message.width;
  l.tabs = {0, 0, std::max(0L, w - 38), std::max(0L, h - 60)};
  l.tabWidth = Round(0.1785714 * static_cast<double>(w));
  l.page = {68, 400, std::max(0L, w - 136), std::max(0L, h - 480)};
  l.trashLeft[0] = w - 2152;
  l.trashLeft[1] = l.trashLeft[0] + 540;
  l.navigateLeft[0] = l.trashLeft[1] + 540;
  l.navigateLeft[1] = l.navigateLeft[0] + 540;
  const long fh = l.page.height, fw = l.page.width;
  l.pane = {0, 300, fw, std::max(0L, fh - 300)};
  l.headersLeft = std::max(0L, fw - 5084);
  l.rawLeft = l.headersLeft + 1380;
  l.replyLabelLeft = fw - 2852;
  l.replyBoxLeft = fw - 1652;
  l.openBookLeft = fw - 1592;
  l.attachList = {100, 100, std::max(0L, fw - 200), std::max(0L, fh - 1164)};
  l.noticeTop[0] = fh - 972;
  l.noticeTop[1] = fh - 792;
  l.noticeWidth = std::max(0L, fw - 320);
  l.buttonsTop = fh - 492;
  const long d = Round(0.0858634 * static_cast<double>(fw));
  l.saveRight = fw / 2 - d;
  l.saveOpenLeft = fw / 2 + d;
  const double lw = static_cast<double>(l.attachList.width);
  const double factors[4] = {0.026642, 0.023966, 0.015085, 0.016788};
  // The page width is in twips, the columns in pixels: a list width of 8220 gives 219, 197, 124
  // and 138.
  for (int i = 0; i < 4; ++i) l.attachColumns[i] = static_cast<int>(Round(lw * factors[i]));
  return l;
}

}  // namespace zvl
