#pragma once
#include <array>
#include <functional>
#include <string>

namespace zvl {

struct HopPreviewRequest;

// The cell of QueueBaseInProgress that AddQueueEntry holds while it writes committed entries;
// cells 0 to 9 belong to the book windows' slots.
inline constexpr std::size_t kDirectQueueCell = 10;

// Run-time state owned by the message book model and queueing; part of the one State object (core/state.h).
struct BookState {
  // Shows the hop preview window frmPreview modally and returns its answer (0 Next, 1 Finish,
  // 2 Cancel); installed by the window code (frm_preview.h). Unset: nothing is shown, 2.
  std::function<int(const HopPreviewRequest&)> ShowHopPreview;
  // Unloads the preview window (storing its place); unset or with no window: nothing.
  std::function<void()> UnloadHopPreview;

  // The queue bases being written or committed: the queue list skips every entry whose base
  // is held in a cell. Cells 0 to 9: the book windows' commits; cell 10: AddQueueEntry.
  std::array<std::string, 11> QueueBaseInProgress;
};

}  // namespace zvl
