#pragma once
// What the fetch engine and the finger client show in the statistics browser window (frmWeb):
// its status bar with the saved copy, the progress bar, the finger text box, the pointer and
// the controls that tell an interactive visit from a retrieval.
#include <string>

namespace zvl {

struct ProxyMarks {
  bool viaA = false, viaB = false, stats = false;  // mnuProxy(0), (1), (2)
};

class BrowserSurface {
 public:
  virtual ~BrowserSurface() = default;
  virtual void SetStatusText(const std::string& text) = 0;
  virtual std::string StatusText() const = 0;
  virtual void SetSavedStatus(const std::string& text) = 0;  // barStat's tag
  virtual void ShowProgress(bool visible) = 0;
  virtual long ProgressMax() const = 0;
  virtual void SetProgressMax(long max) = 0;
  virtual void SetProgressValue(long value) = 0;
  virtual void ShowFingerText(const std::string& text) = 0;  // made visible, in front
  virtual void HideFingerText() = 0;
  // Whether the URL box is enabled: an interactive visit (else a statistics or key retrieval).
  virtual bool Interactive() const = 0;
  // EnableBrowser step 1: the view, navigation buttons, URL box, its label and the menus.
  virtual void EnableControls(bool enabled) = 0;
  virtual void ClearUrlText() = 0;
  virtual void SetBusyPointer(bool busy) = 0;
  virtual ProxyMarks Proxies() const = 0;
  // The mouse-over handling run once at the end of a transfer.
  virtual void MouseOverView() = 0;
  // The stop action's first step: the Stop button gets the focus.
  virtual void FocusStop() = 0;
};

}  // namespace zvl
