#pragma once
// The program's windows for tests: records what the menus ask of them and keeps each window's
// state (0 normal, 1 minimised, 2 maximised) as a test sets it.
#include <array>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "core/window_menus.h"

namespace zvl::test {

class FakeProgramWindows : public ProgramWindows {
 public:
  std::array<int, 3> shows{};                                      // by Window
  std::array<int, 3> states{};                                     // by Window
  std::vector<std::tuple<std::string, int, std::string>> configs;  // form, tab, tag
  int aborts = 0;
  std::array<int, 3> unloads{};          // by Window
  std::function<void(Window)> onUnload;  // runs as the window's own unload would
  // Runs while a configuration dialog is "open", as the user's entries in it would.
  std::function<void(const std::string& form)> onConfig;

  int& Shows(Window w) { return shows[static_cast<std::size_t>(w)]; }
  int& State(Window w) { return states[static_cast<std::size_t>(w)]; }

  void Show(Window w) override { ++Shows(w); }
  int WindowState(Window w) override { return State(w); }
  void SetWindowState(Window w, int state) override { State(w) = state; }
  void ShowConfig(const std::string& form, int tab, const std::string& tag) override {
    configs.emplace_back(form, tab, tag);
    if (onConfig) onConfig(form);
  }
  void AbortConnections() override { ++aborts; }
  void Unload(Window w) override {
    ++unloads[static_cast<std::size_t>(w)];
    if (onUnload) onUnload(w);
  }
};

}  // namespace zvl::test
