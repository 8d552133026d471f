/*
 * Converts a window's place between the program data cells and the numbers of a WindowPlacement.
 */
#include "core/window_placement.h"

#include "core/state.h"
#include "core/util_text.h"

namespace zvl {

WindowPlacement ReadWindowPlacement(const PlacementCells& cells) {
  const auto& pd = St().PData;
  WindowPlacement p;
  p.left = static_cast<long>(SafeVal(pd[cells.left]));
  p.top = static_cast<long>(SafeVal(pd[cells.top]));
  p.width = static_cast<long>(SafeVal(pd[cells.width]));
  p.height = static_cast<long>(SafeVal(pd[cells.height]));
  // One zero is enough: 600 by 0 counts as not stored.
  p.sized = p.width != 0 && p.height != 0;
  int state = static_cast<int>(SafeVal(pd[cells.state]));
  p.state = state == 1 ? 0 : state;
  return p;
}

void StoreWindowPlacement(const PlacementCells& cells, const WindowPlacement& p) {
  auto& pd = St().PData;
  // A minimised or maximised window leaves these cells alone, so they keep its last normal place.
  if (p.state == 0) {
    pd[cells.left] = SignPosition(p.left);
    pd[cells.top] = SignPosition(p.top);
    pd[cells.width] = SignPosition(p.width);
    pd[cells.height] = SignPosition(p.height);
  }
  pd[cells.state] = SignPosition(p.state);
}

}  // namespace zvl
