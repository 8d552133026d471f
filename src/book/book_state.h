#pragma once
#include <functional>

namespace zvl {

struct HopPreviewRequest;

// Run-time state owned by the message book model and queueing; part of the one State object (core/state.h).
struct BookState {
  // Shows the hop preview window frmPreview modally and returns its answer (0 Next, 1 Finish,
  // 2 Cancel); installed by the window code (frm_preview.h). Unset: nothing is shown, 2.
  std::function<int(const HopPreviewRequest&)> ShowHopPreview;
};

}  // namespace zvl
