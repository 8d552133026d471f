#pragma once
// The statistics browser window behind St().statsBrowser: loading it, hidden or shown, its load
// inbox, its settings reload and its part of AbortConnections.
#include <string>

#include "core/stats_browser.h"

namespace zvl {

class frmWeb;

class QtStatsBrowser : public StatsBrowser {
 public:
  explicit QtStatsBrowser(TimerBackend* timers) : inbox_(timers, *this) {}

  void Show() override;
  int WindowState() override;
  void SetWindowState(int state) override;
  void Load() override;
  void Unload() override;
  void ShowPage(const std::string& request) override;
  void ApplySettings() override;
  void Abort() override;
  bool PostRequest(const std::string& request) override;

 private:
  StatsLoadInbox inbox_;
};

// Installs `browser` in St().statsBrowser, and the jobs, page writers and printer of the
// browser window in St().stats where none are set.
void InstallStatsBrowser(QtStatsBrowser& browser);
// The browser window while it is loaded, else null.
frmWeb* StatsBrowserWindow();

}  // namespace zvl
