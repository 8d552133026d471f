#pragma once
#include "book/hop_preview_window.h"

namespace zvl {

// The program's preview window: frmPreview, made on first use and kept between calls
// (ShowHopPreviewWindow, UnloadPreviewWindow in frm_preview.h).
class QtHopPreviewWindow final : public HopPreviewWindow {
 public:
  int Show(const HopPreviewRequest& request) override;
  void Unload() override;
};

}  // namespace zvl
