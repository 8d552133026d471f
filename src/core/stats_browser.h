#pragma once
// The statistics browser frmWeb as the logic sees it: the senders of window commands
// (RunWebCommand, the Window menu, the first run, the settings check) and the main window's
// AbortConnections. The program installs its browser in St().statsBrowser
// (stats/qt_stats_browser.h); it lives for the whole run while the window may come and go.
// Without it (at start-up, in tests) it is the null object: nothing is loaded or shown, and a
// command stays waiting in PendingWebCommand for the browser's first load. Tests use
// FakeStatsBrowser (tests/support/fake_stats_browser.h).
#include <string>

#include "platform/timer.h"

namespace zvl {

class StatsBrowser {
 public:
  virtual ~StatsBrowser() = default;

  // Shows the window, loaded first when needed.
  virtual void Show() = 0;
  // 0 normal, 1 minimised, 2 maximised; 0 while the window is not loaded.
  virtual int WindowState() = 0;
  virtual void SetWindowState(int state) = 0;
  // Loads the window without showing it; its load runs the pending command to its end.
  virtual void Load() = 0;
  // Unloads the window unless it is shown.
  virtual void Unload() = 0;
  // Shows `request` (an address or a file) in the loaded window.
  virtual void ShowPage(const std::string& request) = 0;
  // Applies the browser settings again to the loaded window.
  virtual void ApplySettings() = 0;
  // The browser's part of AbortConnections: stops the running fetch (WebStop, images off,
  // WebCancel set) and clears its status texts.
  virtual void Abort() = 0;
  // Writes `request` into the load inbox (StatsLoadInbox) and arms it; false when there is no
  // inbox to take it (the null object).
  virtual bool PostRequest(const std::string& request) = 0;

  // Shows the window, then sets it to normal unless it is maximised: a minimised window comes
  // back, a maximised one stays maximised.
  void BringForward();
};

// No browser; St().statsBrowser after ResetState.
StatsBrowser& NullStatsBrowser();

// The browser's load inbox tmrLoad (interval 50 ms), the WebLoadRequest of the window
// commands: on the tick, while a statistics refresh or key update runs (StatsBusy), it only sets
// its interval to 700 ms and tries again; otherwise it stops, goes back to 50 ms and shows the
// requested page (a blank request is ignored), or for ":::Reload:::" applies the browser
// settings again and empties the Tag.
class StatsLoadInbox {
 public:
  StatsLoadInbox(TimerBackend* timers, StatsBrowser& browser);
  StatsLoadInbox(const StatsLoadInbox&) = delete;
  StatsLoadInbox& operator=(const StatsLoadInbox&) = delete;

  Timer tmrLoad;

  // The request replaces what the Tag held; the timer is armed.
  void Post(const std::string& request);
  void Tick();

 private:
  StatsBrowser& browser_;
};

}  // namespace zvl
