#pragma once
// The Window, Configuration and Help menus and the function keys every window carries. No
// window calls another's code: these procedures reach the other windows through the window
// side that the program registers in St().Windows (ProgramWindows) and the
// statistics browser through RunWebCommand.
#include <functional>
#include <string>
#include <vector>

#include "core/window_commands.h"

namespace zvl {

// The program's windows that the menus and function keys move.
enum class Window { Main, Viewer, Addresses };

// The windows' side of the menus, installed by the program in St().Windows once its windows
// exist; until then (and in tests without windows) the null object does nothing. Tests use
// FakeProgramWindows (tests/support/fake_program_windows.h).
class ProgramWindows {
 public:
  virtual ~ProgramWindows() = default;

  // Shows the window, made first when needed.
  virtual void Show(Window window) = 0;
  // 0 normal, 1 minimised, 2 maximised; 0 for a window that does not exist.
  virtual int WindowState(Window window) = 0;
  virtual void SetWindowState(Window window, int state) = 0;

  // Shows a configuration dialog modelessly: `form` is its name ("frmCfGlobal", "frmCfRet",
  // "frmCfBook", "frmCfRmlr", "frmCfStats", "frmCfProf", "frmCfNym"); `tab` not 0 selects
  // that tab of its tab strip first; `tag` not empty is put into its Tag first.
  virtual void ShowConfig(const std::string& form, int tab, const std::string& tag) = 0;

  // AbortConnections of the main window: cancels every transfer and the current pass.
  virtual void AbortConnections() = 0;

  // Closes the window when it is loaded, running its own unload (the viewer saves the index of
  // the folder it shows and stores its placement, columns and sort there). The program's unload
  // calls it before it saves the program data. The default has no such window.
  virtual void Unload(Window /*window*/) {}

  // True while configuration dialog `form` is open (a caller waits for the user's answer in
  // it). The default has no dialogs.
  virtual bool ConfigOpen(const std::string& /*form*/) { return false; }

  // Shows the window, then sets it to normal unless it is maximised: a minimised window comes
  // back, a maximised one stays maximised.
  void BringForward(Window window);
};

// No windows: nothing is shown, every window is in its normal state.
class NoProgramWindows : public ProgramWindows {
 public:
  void Show(Window) override {}
  int WindowState(Window) override { return 0; }
  void SetWindowState(Window, int) override {}
  void ShowConfig(const std::string&, int, const std::string&) override {}
  void AbortConnections() override {}
};

// The windows registered in St().Windows, or the null object while none are.
ProgramWindows& Windows();

// The Window menu: 0, 1, 2 the main window on its explorer, queue or log tab; 3 the viewer;
// 4 the statistics browser (loaded with the statistics page when it is not loaded).
void SwitchToWindow(int which);

// The Configuration menu, items 0 to 12 (5 and 11 are separators); see the menu captions.
void ShowConfigDialog(int which, int tab);
// The captions of the Configuration menu's items 0 to 12.
const std::vector<std::string>& ConfigMenuCaptions();

// The Help menu: 0 the user's manual at `anchor` (page of `topic`), 1 beginner's guide,
// 2 troubleshooting guide, 3 remailer reference, 8 the manual page in the desktop's browser.
void ShowHelp(int which, const std::string& anchor, const std::string& topic);
// The captions of the Help menu's items 0 to 8 (4 to 6 empty: not shown; 7 a separator).
const std::vector<std::string>& HelpMenuCaptions();

// The function keys common to every window, called first by each window's key handler with
// the key's code (F1 = 112 ... F12 = 123) and the shift state (0: no Shift, Ctrl or Alt).
// F2, F3, F4 select the main window's explorer, queue or log tab (without bringing it
// forward), F5 the viewer, F6 the statistics browser, F8 aborts the connections. A handled
// key's code is set to 0.
void HandleFunctionKey(int& keyCode, int& shift);

// The key code of a Qt key number for F1 to F12 (112 to 123); 0 for any other key.
inline int QtKeyToKeyCode(int qtKey) {
  constexpr int kQtKeyF1 = 0x01000030;  // Qt::Key_F1; F2 to F12 follow it
  return qtKey >= kQtKeyF1 && qtKey <= kQtKeyF1 + 11 ? 112 + (qtKey - kQtKeyF1) : 0;
}

// The first step of each window's key handler: the Qt key number `qtKey` goes to
// HandleFunctionKey when it is F1 to F12. True when it was handled there, and the window must
// do nothing more with it.
bool HandleWindowFunctionKey(int qtKey, int shift);

// The settings check (CheckSettings) through St().settingsChecker: `section` "" for all,
// `noSave` skips the save, `keyCheck` asks the remailer key check for more. Until the check
// is connected, a call that saves saves the settings and reports no warnings.
bool RunCheckSettings(const std::string& section, bool noSave, bool keyCheck);

}  // namespace zvl
