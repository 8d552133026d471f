#pragma once
#include <array>
#include <string>

#include "book/hop_preview_window.h"
#include "platform/files.h"

namespace zvl {

// The cell of QueueBaseInProgress that AddQueueEntry holds while it writes committed entries;
// cells 0 to 9 belong to the book windows' slots.
inline constexpr std::size_t kDirectQueueCell = 10;

// Run-time state owned by the message book model and queueing; part of the one State object
// (core/state.h).
struct BookState {
  // The hop preview window frmPreview (hop_preview_window.h); the null one shows nothing and
  // answers Cancel.
  HopPreviewWindow* hopPreview = &NullHopPreviewWindow();

  // The queue bases being written or committed: the queue list skips every entry whose base
  // is held in a cell. Cells 0 to 9: the book windows' commits; cell 10: AddQueueEntry.
  std::array<std::string, 11> QueueBaseInProgress;

  // The file operations of a run's commit in the queue folder; null: the real file system.
  // Tests put a failing one here.
  FileSystem* queueFiles = nullptr;
};

}  // namespace zvl
