#pragma once
// frmNBook, "Nym Book": one nym book in its slot. The window shows NymWindowModel (the book,
// the reply-block editor and the passphrase pool) and forwards the user's edits to it; every
// rule lives in the model.
#include <QMainWindow>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "core/document_windows.h"
#include "nym/nym_window.h"

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTabBar;
class QTabWidget;

namespace zvl {

class ProgramWindows;

class frmNBook : public QMainWindow, public NymWindowHost {
  Q_OBJECT
 public:
  // `slot`: the slot OpenDocument gave the window; its book is loaded on the first activation.
  explicit frmNBook(int slot, QWidget* parent = nullptr);
  ~frmNBook() override;

  // The open window of a slot, or nullptr.
  static frmNBook* InSlot(int slot);

  // Runs `work`, which may wait in nested event loops (Replace Passphrases, the configuration
  // message), with the window kept alive: a window closed meanwhile is hidden at once and
  // deleted only after the last such run has unwound.
  void RunNested(const std::function<void()>& work);

  // Shows the model in the controls.
  void Sync();

  NymWindowModel model;

  // --- controls (named as the model names them) ---
  QTabWidget* tabNym;
  // Account tab
  QComboBox* cboNym;
  QComboBox* cboUserID;
  QPushButton* cmdFindKey;
  std::array<QCheckBox*, 3> chkAccount{};
  QLineEdit* txtName;
  std::array<QCheckBox*, 7> chkNymComm{};
  QLabel* lblNymComm;
  QLineEdit* txtNymComm;
  // Reply-Blocks tab
  QCheckBox* chkUpRB;
  QLabel* lblMaxDate;
  QComboBox* cboMaxDate;
  QLabel* lblLastDate;
  QTabBar* tabRB;
  QCheckBox* chkActive;
  QLabel* lblBlock;
  QWidget* fraRB;
  QListWidget* lstRemailers;
  QComboBox* cboRemailer;
  std::array<QPushButton*, 3> cmdRemailer{};
  QLabel* lblLatent;
  QComboBox* cboLatent;
  QLabel* lblEncryptKey;
  QLineEdit* txtPass;
  QPushButton* cmdRandom;
  QLabel* lblInflate;
  QComboBox* cboInflate;
  QLabel* lblRandHop;
  QComboBox* cboRandHop;
  std::array<QCheckBox*, 3> chkTo{};
  QComboBox* cboToHead;
  QComboBox* cboTo;
  QPlainTextEdit* txtXHeaders;
  QLabel* lblMaxSize;
  QComboBox* cboMaxSize;
  QLabel* lblMaxCount;
  QComboBox* cboMaxCount;
  QLabel* lblProb;
  QLineEdit* txtProb;
  QLabel* lblFolder;
  QComboBox* cboFolder;
  std::array<QRadioButton*, 2> optDecrypt{};
  // the directive editor
  QGroupBox* fraRemEdit;
  QLineEdit* txtRemEdit;
  QPlainTextEdit* txtCaps;
  QPlainTextEdit* txtHeaders2;
  QComboBox* cboHeaders2;
  std::array<QPushButton*, 3> cmdRemEdit{};
  // Notes, Log, below the tabs
  QPlainTextEdit* txtNotes;
  QPlainTextEdit* txtLog;
  QLabel* lblStat;
  QProgressBar* ProgressBar1;
  std::array<QPushButton*, 2> chkQue{};
  // menus
  std::array<QAction*, 5> mnuOption{};
  QMenu* mnuChain;
  QAction* mnuEditDirectives;
  std::array<QAction*, 2> mnuPGPRing{};
  QMenu* mnuExport = nullptr;
  std::array<QAction*, 15> mnuExportSub{};

  // The Edit menu's Copy Append: the focused control's selection added to the clipboard text.
  void CopyAppend();

  // NymWindowHost
  void SetBusy(bool busy) override;
  void RefreshExplorer() override;
  void CloseWindow() override;
  void Refresh() override;
  void ApplyFonts() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  // frm_nbook.cpp: the controls and the menus
  QWidget* BuildAccountTab();
  QWidget* BuildReplyBlocksTab();
  QWidget* BuildHopControls();
  QWidget* BuildFinalControls();
  QGroupBox* BuildDirectiveEditor();
  void BuildMenus();
  void BuildEditMenu();
  // frm_nbook_tools.cpp: the Tools menu
  void BuildToolsMenu();
  void ShowToolsMenu();
  void PlaceFromCells();
  // frm_nbook_events.cpp: forwarding the controls' events
  void ConnectAccount();
  void ConnectReplyBlocks();
  void ConnectDirectiveEditor();
  void Edit(const std::function<void()>& step);
  bool PreviewKey(QKeyEvent* event);
  bool HandleControlKey(QObject* watched, QKeyEvent* event);
  void EditCommand(int which);
  void FirstActivation();
  void RegisterSlot();
  // frm_nbook_sync.cpp
  void SyncAccount();
  void SyncReplyBlocks();
  void SyncHops();
  void SyncEnabled();

  bool syncing_ = false;
  bool activated_ = false;
  int nested_ = 0;
  bool deletePending_ = false;
  int shownTab_ = 0;
};

// The nym book windows (kind 1, frmNBook) by slot: create, bring forward, close at shut-down.
// Other kinds and queued messages are not theirs and are left alone.
class QtNymBookWindows : public DocumentWindows {
 public:
  void Show(int kind, int slot) override;
  void Create(int kind, int slot) override;
  void ViewQueued(const std::string&, const std::string&, const std::string&) override {}
  void Close(int kind, int slot) override;
};

}  // namespace zvl
