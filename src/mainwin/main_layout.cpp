/*
 * Computes the rectangles of the Explore and Queue pages from the page size and switches alone, in
 * twips, without touching a widget. Each function places the file or queue list first and derives
 * the other places from its edges, so the order of the assignments matters. Sizes that depend on
 * the page are clamped for small windows.
 */
#include "mainwin/main_layout.h"

#include <algorithm>

namespace zvl {

namespace {

long AtLeast(long v, long least) { return std::max(v, least); }

}  // namespace

ExplorerLayout LayoutExplorer(long W, long H, bool doubleList, bool wideList, bool filesRight) {
  ExplorerLayout L;
  const long listW = wideList ? 2472 : 1572;
  const long listTop = kRowHeight + 30;
  // For H = 6000 the list is 4632 high and ends at 4992; the address line then starts at 5028 and
  // the log at 5388, 612 high.
  L.list[0] = {0, listTop, listW, AtLeast(H - 1368, 0)};
  L.secondListVisible = doubleList;
  auto& tree = L.tree;
  if (!filesRight) {
    L.list[0].left = 0;
    if (doubleList) {
      L.list[1].left = listW + 48;
      L.recent.left = L.list[1].left;
      tree.left = 2 * listW + 96;
    } else {
      tree.left = listW + 48;
      L.recent.left = tree.left;
    }
    tree.width = AtLeast(W - tree.left, 40);
  } else {
    tree.left = 0;
    L.recent.left = 0;
    L.list[0].left = W - listW;
    if (doubleList) {
      L.list[1].left = L.list[0].left - listW - 48;
      tree.width = L.list[1].left - 48;
    } else {
      tree.width = L.list[0].left - 48;
    }
    // A narrow window leaves the tree a sliver rather than a negative width.
    tree.width = AtLeast(tree.width, 1);
  }
  L.pattern[0] = {L.list[0].left, 0, listW, kRowHeight};
  tree.top = L.pattern[0].top;
  tree.height = AtLeast(L.list[0].bottom() - 10 - tree.top, 0);
  L.recent.top = L.list[0].bottom() + 36;
  L.recent.height = kRowHeight;
  L.open = {L.list[0].left, L.recent.top, listW, kRowHeight};
  if (doubleList) {
    L.list[1].top = L.list[0].top;
    L.list[1].width = listW;
    L.list[1].height = L.list[0].height;
    L.pattern[1] = {L.list[1].left, 0, listW, kRowHeight};
    // The address line spans the second list and the tree. With narrow lists on the left and W =
    // 9000, it starts at 1620 and is 5760 + 1572 + 48 = 7380 wide, ending at 9000.
    L.recent.width = tree.width + listW + 48;
  } else {
    L.recent.width = tree.width;
  }
  // The log under the explorer, from below the Open Window button to the frame's bottom.
  L.log.top = L.open.top + 360;
  L.log.left = 0;
  L.log.width = AtLeast(W, 0);
  L.log.height = AtLeast(H - L.log.top, 0);
  return L;
}

QueueLayout LayoutQueue(long W, long H, long column) {
  QueueLayout L;
  L.list = {0, 0, AtLeast(W, 0), AtLeast(H - 1380, 0)};
  L.send = {0, L.list.bottom() + 48, column - 60, kRowHeight};
  L.abort = {0, L.send.top + 480, column - 60, kRowHeight};
  L.log = {column, L.send.top, AtLeast(W - column, 0), AtLeast(H - L.send.top, 0)};
  return L;
}

}  // namespace zvl
