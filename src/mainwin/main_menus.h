#pragma once
// The main window's own menus, keys, tab rules and log box, as logic over the main window
// model (core/main_window.h). The Qt window forwards its events here.
#include <string>

namespace zvl {

// Tab numbers as the menus and keys count them.
inline constexpr int kTabExplore = 1, kTabQueue = 2, kTabLog = 3;

// File menu: "&Open" asks for a file (preset: the current, selected item of a file list) in
// the explorer's folder and opens it by its kind.
void ClickOpenMenu();
// Opening the File or the View menu selects the Explore tab first.
void MenuOpening();
// View menu: toggles "&Double List" (0), "&Wide List" (1) or "Files on &Right" (2), stores
// PData 105 + item and lays the window out again.
void ClickExSHow(int item);
// View menu: "&Clear Log".
void ClickClearLog();
// Tools menu: Check Email (0), Get News (1), Check Email And News (2).
void ClickCheckMail(int item);
void ClickAbortConnection();
// "Disable A&uto Functions": toggles, stores PData 170, asks for a pass and logs the change.
void ClickSuspendAuto();
// Refresh Stats (0), View Stats (1), Get CPunk Keys (2), Get Mix Keys (3).
void ClickStats(int item);
void ClickClipKey();
// "&View PGP Keyring" (0) opens the key window of the back end; "View Mi&x Keyring" (1) the
// remailers configuration on its Mix Keys tab.
void ClickViewRing(int item);
// Queue menu: "Previe&w Dummies".
void ClickPrevDumm();
// A click on the status bar asks for a mail check.
void ClickStatusBar();

// The tab change (t 1 Explore, 2 Queue, 3 Log): remembers the last tab other than the log
// and enables the Queue menu only on the Queue tab. The window places the log box.
void TabChanged(int t);
// A double click on the log: the full-size log, and back to the tab it came from.
void LogDoubleClick();

// The window's key handling, before any control sees the key. keyCode is the key's code
// (the letter's capital for A to Z, 46 Delete, 112 F1 ... 123 F12); shift 1 Shift, 2 Ctrl,
// 4 Alt, added. A key the table knows is run and set to 0 (consumed) whether or not its
// command did anything; other keys pass on unchanged.
void MainKeyDown(int& keyCode, int shift);
// The shift state on every key going down or up: kept for a drag in progress.
void MainShiftState(int shift);

}  // namespace zvl
