#pragma once
// What the logic asks of the main window itself: repaint from its model, show a folder in the
// explorer tree, switch its controls off and on, the hourglass, and the queue list's Delete.
// The window (mainwin/frm_main) puts itself in St().mainView while it exists; without it (at
// start-up, in tests) St().mainView is the null view: no repaint, no tree (the folder is only
// remembered and shown in the title), controls and pointer left alone, no queue Delete. Tests
// use FakeMainWindowView (tests/support/fake_main_window_view.h).
#include <string>

namespace zvl {

class MainWindowView {
 public:
  virtual ~MainWindowView() = default;

  // The model changed: show it anew.
  virtual void Refresh() = 0;
  // Makes `root` the explorer's current folder; flag not 0 builds the tree again.
  virtual void FillFolderTree(const std::string& root, int flag) = 0;
  // The explorer panel, tab strip and menus switched off and on (while the first fetch runs).
  virtual void EnableControls(bool enabled) = 0;
  // The arrow with hourglass over the program's windows.
  virtual void SetBusy(bool busy) = 0;
  // The Queue menu's Delete: whether it is enabled now, and running it (the Delete key on the
  // Queue tab).
  virtual bool QueueDeleteEnabled() = 0;
  virtual void QueueDelete() = 0;
};

// The view of a program without a main window; St().mainView after ResetState.
MainWindowView& NullMainWindowView();

}  // namespace zvl
