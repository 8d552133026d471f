#pragma once
#include <QMainWindow>
#include <QString>
#include <array>
#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QFileSystemModel;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QPlainTextEdit;
class QTabWidget;
class QTreeView;
class QTreeWidget;

namespace zvl {

struct MainWindowModel;

// The main window: explorer, queue and log panels, menus and status bar. It shows the state
// of the main window model (core/main_window.h) and hands every user action to its handler.
class frmMain : public QMainWindow {
  Q_OBJECT
 public:
  explicit frmMain(MainWindowModel& model, QWidget* parent = nullptr);
  ~frmMain() override;

  // Repaints every control from the model.
  void SyncFromModel();
  // Places the window where the model says (twips) and shows it, maximized when stored so.
  void ShowPlaced();
  // Runs once when the window is first shown.
  std::function<void()> OnFirstActivation;

  QTabWidget* tabMain = nullptr;
  QTreeWidget* lstQ = nullptr;
  QPlainTextEdit* txtLog = nullptr;
  QCheckBox* chkSend = nullptr;
  QCheckBox* chkRLatent = nullptr;
  QCheckBox* chkROrder = nullptr;
  std::array<QLineEdit*, 2> txtRLatent{};
  std::array<QComboBox*, 2> cboPattern{};
  std::array<QListView*, 2> filExplore{};
  QComboBox* cboRecent = nullptr;
  QComboBox* drvExplore = nullptr;
  QTreeView* trvFolder = nullptr;
  QLabel* barStat = nullptr;
  QLabel* PictureError = nullptr;
  std::array<QAction*, 6> mnuPopUp{};
  std::array<QAction*, 3> mnuDialOpt{};
  std::array<QAction*, 3> mnuExSHow{};
  QAction* mnuPrevDumm = nullptr;
  QAction* mnuSuspendAuto = nullptr;
  QMenu* mnuSelectSendTo = nullptr;
  QAction* mnuExit = nullptr;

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
  void BuildShellMenus();
  void ApplyPlacement();
  void StorePlacement();
  void SyncQueue();
  void SyncExplorer();
  void SyncMenus();
  void SyncLogAndStatus();

  MainWindowModel& model_;
  QFileSystemModel* folders_ = nullptr;
  std::array<QFileSystemModel*, 2> files_{};
  QString shownLog_;
  bool syncing_ = false;
  bool activated_ = false;
  bool placed_ = false;
};

}  // namespace zvl
