#pragma once
// A document window's stored place: five program data cells (left, top, width, height in
// twips, and the window state).

namespace zvl {

// Where the window opens and how it was left (twips; state 0 normal, 1 minimised, 2 maximised).
struct WindowPlacement {
  long left = 0, top = 0, width = 0, height = 0;
  int state = 0;
  bool sized = false;  // width and height were stored
};

// The PData cells one kind of window keeps its place in.
struct PlacementCells {
  int left, top, width, height, state;
};

// The stored place; a window left minimised opens normal.
WindowPlacement ReadWindowPlacement(const PlacementCells& cells);
// A window in normal state stores its place and size; the state is always stored.
void StoreWindowPlacement(const PlacementCells& cells, const WindowPlacement& p);

}  // namespace zvl
