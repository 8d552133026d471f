/*
 * Forwards the preview interface to the functions that keep the one frmPreview window.
 */
#include "book/qt_hop_preview_window.h"

#include "book/frm_preview.h"

namespace zvl {

int QtHopPreviewWindow::Show(const HopPreviewRequest& request) {
  return ShowHopPreviewWindow(request);
}

void QtHopPreviewWindow::Unload() { UnloadPreviewWindow(); }

}  // namespace zvl
