#pragma once
// The hop preview window frmPreview as the queueing, the chain builder and the decryption
// pass use it: shown modally with one request, unloaded when the work that used it ends. The
// program installs QtHopPreviewWindow (qt_hop_preview_window.h) in St().book.hopPreview;
// without it nothing is shown and every preview answers Cancel. Tests use
// FakeHopPreviewWindow (tests/support/fake_hop_preview_window.h).

namespace zvl {

struct HopPreviewRequest;

class HopPreviewWindow {
 public:
  virtual ~HopPreviewWindow() = default;
  // Shows the request and returns the answer: 0 Next, 1 Finish, 2 Cancel.
  virtual int Show(const HopPreviewRequest& request) = 0;
  // Unloads the window (storing its place); nothing when none is loaded.
  virtual void Unload() = 0;
};

class NoHopPreviewWindow final : public HopPreviewWindow {
 public:
  int Show(const HopPreviewRequest&) override { return 2; }
  void Unload() override {}
};

// The one null object; it keeps nothing, so it can be shared.
inline HopPreviewWindow& NullHopPreviewWindow() {
  static NoHopPreviewWindow none;
  return none;
}

}  // namespace zvl
