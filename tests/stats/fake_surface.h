/*
 * Stands in for the browser window in fetch tests: calls that would change the window are kept as
 * plain public fields, which a test reads after a fetch. Fields such as `marks` and `interactive`
 * also work the other way, since a test can set them beforehand and the getters hand them back.
 */
#pragma once
// A browser surface that only records what the fetch engine shows.
#include <string>
#include <vector>

#include "stats/browser_surface.h"

namespace zvl::test {

class FakeSurface : public BrowserSurface {
 public:
  void SetStatusText(const std::string& text) override { status = text; }
  std::string StatusText() const override { return status; }
  void SetSavedStatus(const std::string& text) override { saved = text; }
  void ShowProgress(bool visible) override { progressVisible = visible; }
  long ProgressMax() const override { return progressMax; }
  void SetProgressMax(long max) override { progressMax = max; }
  void SetProgressValue(long value) override { progressValue = value; }
  void ShowFingerText(const std::string& text) override {
    fingerText = text;
    fingerVisible = true;
  }
  // The text stays in `fingerText`, so a test can still check what was shown after it has been
  // hidden.
  void HideFingerText() override { fingerVisible = false; }
  bool Interactive() const override { return interactive; }
  void EnableControls(bool enabled) override { interactive = enabled; }
  void ClearUrlText() override { urlCleared = true; }
  void SetBusyPointer(bool on) override { busy = on; }
  ProxyMarks Proxies() const override { return marks; }
  void MouseOverView() override {}
  void FocusStop() override {}

  std::string status, saved, fingerText;
  bool progressVisible = false, fingerVisible = false, interactive = true, urlCleared = false;
  bool busy = false;
  long progressMax = 100, progressValue = 0;
  ProxyMarks marks;
};

}  // namespace zvl::test
