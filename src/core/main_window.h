#pragma once
// The main window as the logic sees it: the state of frmMain's controls that start-up,
// shut-down, the log and the status line read and write. The Qt window (mainwin/frm_main)
// shows this state and forwards the user's actions to the handlers below, so everything here
// runs and is tested without a display.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/main_window_log.h"
#include "platform/timer.h"

namespace zvl {

struct QueueColumn {
  std::string key;
  std::string text;
  int width = 0;  // pixels
};

// One item of lstQ: key "K" + the entry's slot, the texts of the eleven columns.
struct QueueItem {
  std::string key;
  std::array<std::string, 11> cells;
  bool selected = false;  // as the window reports it
};

struct SendToItem {
  std::string caption;
  std::string path;  // the item's Tag
};

struct MainWindowModel {
  explicit MainWindowModel(TimerBackend* timers);

  std::string Tag;  // "Loaded" once the first activation has run
  bool keyPreview = false;

  // Placement, twips; WindowState 0 normal, 1 minimized, 2 maximized.
  long Left = 0, Top = 0, Width = 0, Height = 0;
  int WindowState = 0;

  // Queue panel.
  int chkRLatent = 0, chkROrder = 0, chkSend = 0;
  std::array<std::string, 2> txtRLatent;
  std::array<bool, 2> txtRLatentEnabled{};
  std::vector<QueueColumn> lstQColumns;
  int lstQSortKey = 0;
  std::vector<QueueItem> lstQItems;  // in the list's order
  int lstQRefresh = 0;               // raised when lstQItems changed: the window shows them anew
  std::string cmdAbortTag;           // "True": the send loop stops
  bool chkSendAlert = false;  // the Send box's text shows red while a send job holds a connection
  bool busyPointer = false;   // the arrow with hourglass over the window
  // The Queue menu (its entries' enabled states, set as it opens) and lstQ's current item.
  std::string lstQCurrent;                   // the key of the item in focus; empty: none
  std::array<bool, 2> mnuMultiQueEnabled{};  // Give Priority, Delete
  bool mnuChangeProfileEnabled = false;
  bool mnuViewQueEnabled = false;
  std::array<bool, 2> mnuRefreshQueEnabled{};  // Refresh, Clear Que
  int SendProfileInUse = -1;

  // tabMain: tabs 1..3 are items 0..2; their Tags carry the captions the main window sets.
  std::array<std::string, 3> tabTags;
  int selectedTab = 0;
  // The Tag of txtLog: the last tab other than the log that was selected ("1" or "2").
  std::string txtLogTag;
  bool mnuQueEnabled = false;  // the Queue menu, only while the Queue tab is on top

  // Menus.
  std::array<bool, 6> mnuPopUp{};
  std::array<bool, 3> mnuDialOpt{};
  std::array<bool, 3> mnuExSHow{};
  bool mnuPrevDumm = false;
  bool mnuSuspendAuto = false;
  std::vector<SendToItem> mnuSendTo;  // at most ten
  bool mnuSelectSendToVisible = false;

  // Explorer panel.
  std::array<int, 2> fraMainLeft{};
  std::array<std::vector<std::string>, 2> cboPatternList;
  std::array<std::string, 2> cboPatternText;
  std::array<std::string, 2> filExplorePattern{"*.*", "*.*"};
  std::vector<std::string> cboRecentList;
  std::string cboRecentText;        // the address line
  bool cboRecentSelectAll = false;  // the window selects the whole address line once
  std::string trvFolderTag;         // the explorer's current folder
  // The two file lists: the selected names, the current item and whether it is selected, in
  // list order, as the window reports them; filRefresh asks the window to read them again.
  std::array<std::vector<std::string>, 2> filSelected;
  std::array<std::string, 2> filCurrent;
  std::array<bool, 2> filCurrentSelected{};
  int filRefresh = 0;
  // The folder tree changed (nodes added, rebuilt or a new one selected).
  int treeGeneration = 0;
  std::string caption = "Zorvel";
  int fontSize = 8;

  // Log and status.
  std::string txtLog;
  bool PictureErrorVisible = false;
  std::string barStat;
  // The progress bar of a retrieval, hidden when no download runs.
  struct ProgressBar {
    long Max = 100, Value = 0;
    bool Visible = false;
  } barProgress;
  std::string icon = "Main";
  std::array<std::string, 2> viewerStat;  // lblStat(0), lblStat(1) of the viewer

  Timer tmrSession;  // the scheduler's pass timer
  Timer tmrStart;    // one-shot start of a network job; its Tag names the job
  Timer tmrDOS;      // the wait for a tagged outside command line

  // Start-up loaded this model: the window's first activation runs the first-activation
  // work (core/first_run.h). A model loaded otherwise (tests) has none to run.
  bool firstActivationDue = false;
  // The window (St().mainView) repaints itself from the model.
  void Changed() const;
  // The window's event for its first showing, raised once the window is up.
  void FirstActivated();
};

// The loaded main window's model (St().main); null before start-up loads it and after unload.
MainWindowModel* Main();

// Creates the model of a newly loaded main window (St().main) on the program's timers, and
// makes it St().mainLog's.
MainWindowModel& LoadMainWindowModel();

// Click handlers of the queue panel's boxes (they run also when code changes the value).
void ClickRLatent();
void ClickSend();
// Stops the sending of the outgoing queue: the Send box is unticked, as a click on it would.
// Logic asks for this instead of setting the box itself.
void StopSendingQueue();
// A choice in cboPattern(index): the pattern between "(" and ")" goes to filExplore(index).
void ClickPattern(int index);
// Builds the explorer tree from a root folder (through St().mainView) and shows it in the title.
void FillFolderTree(const std::string& root, int flag);
// The folder made current without a tree: remembered and shown in the title.
void RememberFolder(const std::string& root);

// The log and the status line (LogEvent, SetStatus) are in core/main_window_log.h.
// The error picture: a click shows ErrorLog (OK resets it to a heading), a right click clears it.
void ClickPictureError();
void RightClickPictureError();
// A click on mnuPopUp(item) toggles it and stores "True"/"False" in PData 30 + item.
void ClickPopUpMenu(int item);

// The explorer's pattern and recent lists and the fonts: "Patterns", "Recent", "Fonts",
// or "" for all three.
void RefreshMainLists(const std::string& which);
extern const char* const kBuiltInPatterns;

// Main window settings: the two restore stages of start-up and the save of shut-down.
void RestoreMainWindowFirst();
void RestoreMainWindowSecond();
void SaveMainWindow();

}  // namespace zvl
