#pragma once
// The statistics browser for tests: records what the senders ask of it, keeps a window state as
// a test sets it and owns a real load inbox (tmrLoad) on the test's timers. A test installs it
// in St().statsBrowser; it takes itself out again when it goes.
#include <functional>
#include <string>
#include <vector>

#include "core/state.h"
#include "core/stats_browser.h"

namespace zvl::test {

class FakeStatsBrowser : public StatsBrowser {
 public:
  explicit FakeStatsBrowser(TimerBackend* timers) : inbox(timers, *this) {}
  ~FakeStatsBrowser() override {
    if (St().statsBrowser == this) St().statsBrowser = &NullStatsBrowser();
  }

  StatsLoadInbox inbox;
  Timer& tmrLoad = inbox.tmrLoad;
  std::string calls;  // in order: "Show;", "State<n>;", "Load;", "Unload;"
  int shows = 0, state = 0, loads = 0, unloads = 0, reloads = 0, aborts = 0;
  std::vector<std::string> shown;  // the pages ShowPage was given
  std::function<void()> onShow, onLoad, onUnload, onApplySettings, onAbort;

  void Show() override {
    ++shows;
    calls += "Show;";
    if (onShow) onShow();
  }
  int WindowState() override { return state; }
  void SetWindowState(int s) override {
    calls += "State" + std::to_string(s) + ";";
    state = s;
  }
  void Load() override {
    ++loads;
    calls += "Load;";
    if (onLoad) onLoad();
  }
  void Unload() override {
    ++unloads;
    calls += "Unload;";
    if (onUnload) onUnload();
  }
  void ShowPage(const std::string& request) override { shown.push_back(request); }
  void ApplySettings() override {
    ++reloads;
    if (onApplySettings) onApplySettings();
  }
  void Abort() override {
    ++aborts;
    if (onAbort) onAbort();
  }
  bool PostRequest(const std::string& request) override {
    inbox.Post(request);
    return true;
  }
};

}  // namespace zvl::test
