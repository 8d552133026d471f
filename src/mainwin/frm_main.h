#pragma once
#include <QMainWindow>
#include <QString>
#include <array>
#include <functional>
#include <vector>

#include "core/main_window_view.h"
#include "mainwin/qt_explorer_pictures.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace zvl {

struct MainWindowModel;

// The main window: explorer, queue and log panels, menus and status bar. It shows the state
// of the main window model (core/main_window.h) and hands every user action to its handler
// (mainwin/main_menus.h, explorer_tree.h, explorer_ops.h). Its controls stand where
// mainwin/main_layout.h puts them; the one log box moves to the tab on top. While it exists it
// is the program's main window view (St().mainView).
class frmMain : public QMainWindow, public MainWindowView {
  Q_OBJECT
 public:
  explicit frmMain(MainWindowModel& model, QWidget* parent = nullptr);
  ~frmMain() override;

  // Repaints every control from the model.
  void SyncFromModel();
  // Places the window where the model says (twips) and shows it, maximized when stored so.
  void ShowPlaced();

  QTabWidget* tabMain = nullptr;
  std::array<QWidget*, 3> fraMain{};  // the pages of the Explore, Queue and Log tabs
  QTreeWidget* lstQ = nullptr;
  QPlainTextEdit* txtLog = nullptr;
  QCheckBox* chkSend = nullptr;
  QPushButton* cmdAbort = nullptr;
  QCheckBox* chkRLatent = nullptr;
  QCheckBox* chkROrder = nullptr;
  std::array<QLineEdit*, 2> txtRLatent{};
  std::array<QComboBox*, 2> cboPattern{};
  std::array<QListWidget*, 2> filExplore{};
  QComboBox* cboRecent = nullptr;
  QPushButton* cmdOpen = nullptr;
  QTreeWidget* trvFolder = nullptr;
  QLabel* barStat = nullptr;
  QProgressBar* barProgress = nullptr;
  QLabel* PictureError = nullptr;
  QMenu* mnuFile = nullptr;
  QMenu* mnuView = nullptr;
  QMenu* mnuQue = nullptr;
  QMenu* mnuTools = nullptr;
  QMenu* mnuSelected = nullptr;
  QMenu* mnuSelFolders = nullptr;
  QAction* mnuOpen = nullptr;
  std::array<QAction*, 13> mnuSelect{};
  std::array<QAction*, 4> mnuFolder{};
  std::array<QAction*, 6> mnuPopUp{};
  std::array<QAction*, 3> mnuDialOpt{};
  std::array<QAction*, 2> mnuDial{};  // Dial, Hang Up
  std::array<QAction*, 3> mnuExSHow{};
  std::array<QAction*, 2> mnuEditPatterns{};
  QAction* mnuClearLog = nullptr;
  std::array<QAction*, 3> mnuCheckMail{};
  QAction* mnuAbortConnection = nullptr;
  std::array<QAction*, 4> mnuStats{};
  QAction* mnuClipKey = nullptr;
  std::array<QAction*, 2> mnuViewRing{};
  QAction* mnuPrevDumm = nullptr;
  std::array<QAction*, 2> mnuMultiQue{};  // Give Priority, Delete
  QAction* mnuChangeProfile = nullptr;
  QAction* mnuViewQue = nullptr;
  std::array<QAction*, 2> mnuRefreshQue{};  // Refresh, Clear Que
  QAction* mnuSuspendAuto = nullptr;
  QMenu* mnuSelectSendTo = nullptr;
  QAction* mnuExit = nullptr;

  // MainWindowView: Refresh repaints from the model; the folder tree is the explorer's
  // (mainwin/explorer_tree.h); the queue's Delete is the Queue menu's.
  void Refresh() override { SyncFromModel(); }
  void FillFolderTree(const std::string& root, int flag) override;
  void EnableControls(bool enabled) override;
  void SetBusy(bool busy) override;
  bool QueueDeleteEnabled() override;
  void QueueDelete() override;

  // The tree item of a folder node, null when none.
  QTreeWidgetItem* FolderItem(int node) const;
  // Lays the panels out again for the window's size and the View menu's switches.
  void LayOut();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* BuildExplorerPanel();
  QWidget* BuildQueuePanel();
  void BuildMenus();
  void BuildFileMenu();
  void BuildToolsMenu();
  void BuildShellMenus();
  void ApplyPlacement();
  void StorePlacement();
  void SyncQueue();
  void SyncExplorer();
  void SyncTree();
  void SyncFileLists();
  void SyncMenus();
  void SyncLogAndStatus();
  void PlaceLog();
  // The width of the Queue tab's column left of the log, in twips: as wide as its texts need.
  long QueueColumn() const;
  void TabClicked(int index);
  void FileListSelectionChanged(int list);
  void QueueSelectionChanged();
  void StartLabelEdit();
  void SyncQueueMenu();
  bool KeyEvent(QEvent* event);

  MainWindowModel& model_;
  std::vector<QTreeWidgetItem*> folderItems_;
  ExplorerPictures pictures_;  // the tree's pictures, drawn once
  int shownTreeBuild_ = -1;
  int shownFilRefresh_ = -1;
  QString editingKey_;  // the lstQ item whose label Change Profile edits
  int shownQueue_ = -1;
  std::array<QString, 2> shownFilter_;
  QString shownFolder_;
  QString shownLog_;
  std::array<bool, 3> laidOutFor_{};  // the switches of the last layout
  bool syncing_ = false;
  bool activated_ = false;
  bool placed_ = false;
};

}  // namespace zvl
