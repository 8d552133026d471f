/*
 * Maps menu item numbers and key codes to actions on the program's windows. Window work goes
 * through Windows(), pages through RunWebCommand, and the main window's tab is set directly in its
 * state. The caption lists and the switches share one numbering, so an item moved in one must move
 * in the other.
 */
#include "core/window_menus.h"

#include "core/config_file.h"
#include "core/document_opener.h"
#include "core/language.h"
#include "core/main_window.h"
#include "core/message_box.h"
#include "core/state.h"

namespace zvl {

namespace {

void SelectMainTab(int tab) {
  auto* m = St().main.get();
  // Without a main window the choice is dropped, not remembered.
  if (!m) return;
  m->selectedTab = tab;
  m->Changed();
}

void Config(const std::string& form, int tab = 0, const std::string& tag = "") {
  Windows().ShowConfig(form, tab, tag);
}

}  // namespace

void ProgramWindows::BringForward(Window window) {
  // Shown first, because a window that does not exist yet reports state 0 and has nothing to set.
  Show(window);
  if (WindowState(window) != 2) SetWindowState(window, 0);
}

ProgramWindows& Windows() {
  // Lives as long as the program, so the returned reference stays valid. Callers ask again each
  // time, since St().Windows may be filled in later.
  static NoProgramWindows none;
  return St().Windows ? *St().Windows : none;
}

void SwitchToWindow(int which) {
  switch (which) {
    case 0:
    case 1:
    case 2:
      SelectMainTab(which);
      Windows().BringForward(Window::Main);
      break;
    case 3: Windows().BringForward(Window::Viewer); break;
    case 4:
      // A loaded browser keeps the page it shows; only an unloaded one is sent to the statistics
      // page.
      if (St().WebWindowLoaded)
        St().statsBrowser->BringForward();
      else
        RunWebCommand(0, "", "");
      break;
    default: break;
  }
}

const std::vector<std::string>& ConfigMenuCaptions() {
  // Separators take a number too, so an inserted line shifts the cases after it in
  // ShowConfigDialog.
  static const std::vector<std::string> kCaptions = {
      "&Global Config",         "R&etrieval Config",   "&Books Config",
      "&Remailers Config",      "S&tats Config",       "-",
      "Sen&d Profiles",         "Retrieval &Profiles", "Ne&ws Profiles",
      "&Nym Accounts Registry", "&Addresses",          "-",
      "&Check Configuration"};
  return kCaptions;
}

// Only the books and remailers dialogs use the tab; the other items ignore it.
void ShowConfigDialog(int which, int tab) {
  switch (which) {
    case 0: Config("frmCfGlobal"); break;
    case 1: Config("frmCfRet"); break;
    case 2: Config("frmCfBook", tab); break;
    case 3: Config("frmCfRmlr", tab); break;
    case 4: Config("frmCfStats"); break;
    case 6: Config("frmCfProf", 0, " 1"); break;  // the page: 0 retrieval, 1 send, 2 news
    case 7: Config("frmCfProf", 0, " 0"); break;
    case 8: Config("frmCfProf", 0, " 2"); break;
    case 9: Config("frmCfNym"); break;
    case 10: Windows().BringForward(Window::Addresses); break;
    case 12:
      // The check shows its own warnings; a clean result is confirmed here.
      if (RunCheckSettings("", true, true) && St().ui)
        MsgBox(Lang(LangId::NoProblemsFoundConfiguration), mb::OKOnly | mb::Information,
               Lang(LangId::CheckConfiguration));
      break;
    default: break;
  }
}

const std::vector<std::string>& HelpMenuCaptions() {
  // The blank entries keep the last caption at 8, the number ShowHelp tests for.
  static const std::vector<std::string> kCaptions = {"&User's Manual\tF1",
                                                     "&Beginner's Guide",
                                                     "&Troubleshooting Guide",
                                                     "&Remailer Reference",
                                                     "",
                                                     "",
                                                     "",
                                                     "-",
                                                     "Open Default &Browser"};
  return kCaptions;
}

void ShowHelp(int which, const std::string& anchor, const std::string& topic) {
  static const char kGuides[] = {'B', 'T', 'R'};
  switch (which) {
    case 0: RunWebCommand(5, anchor, topic); break;
    case 1:
    case 2:
    // Item 2 takes kGuides[1], 'T', which gives a page name starting with "ZVLT-".
    case 3: RunWebCommand(0, GuidePagePath(kGuides[which - 1]), ""); break;
    case 8: {
      const std::string page = ManualPagePath(topic);
      if (!page.empty())
        OpenDocument(page, false);
      else
        MsgBox(ManualEnglishPagePath(topic), mb::OKOnly | mb::Critical, Lang(LangId::FileNotFound));
      break;
    }
    default: break;
  }
}

void HandleFunctionKey(int& keyCode, int& shift) {
  // With a modifier held the key code stays as it is, so the window can still handle the key
  // itself.
  if (shift != 0) return;
  switch (keyCode) {
    case 113: SelectMainTab(0); break;   // F2
    case 114: SelectMainTab(1); break;   // F3
    case 115: SelectMainTab(2); break;   // F4
    case 116: SwitchToWindow(3); break;  // F5
    case 117: SwitchToWindow(4); break;  // F6
    case 119:                            // F8
      Windows().AbortConnections();
      break;
    default: return;
  }
  // Reached only by the handled keys; F1 and F7, for example, return above with their code intact.
  keyCode = 0;
}

bool HandleWindowFunctionKey(int qtKey, int shift) {
  int code = QtKeyToKeyCode(qtKey);
  // Needed because 0 also means "handled" below: without this return, every other key would be
  // reported as handled. F5 comes through as 116 and is then cleared to 0.
  if (code == 0) return false;
  HandleFunctionKey(code, shift);
  return code == 0;
}

bool RunCheckSettings(const std::string& section, bool noSave, bool keyCheck) {
  return St().settingsChecker->Check(section, noSave, keyCheck);
}

}  // namespace zvl
