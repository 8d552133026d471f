#pragma once
// frmViewer, "View Mail": the folder tree, the message list and the message pane with its
// tabs. The window shows the state of MailViewer (the folder and its list) and MessageDisplay
// (the pane) and forwards its events to them.
#include <QMainWindow>
#include <QPointer>
#include <array>
#include <functional>
#include <memory>

#include "mailstore/mail_viewer.h"
#include "mailstore/message_display.h"
#include "mailstore/viewer_shell.h"
#include "platform/printer.h"
#include "platform/timer.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTabBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace zvl {

class FolderTreeView;

class frmViewer : public QMainWindow, public ViewerHost {
  Q_OBJECT
 public:
  explicit frmViewer(QWidget* parent = nullptr);
  ~frmViewer() override;

  // The viewer of the program, made and loaded on first use.
  static frmViewer* Loaded();
  static frmViewer* Window();

  // The window's own steps, also run by the inbox.
  void ApplyViewerFonts(const std::string& which);
  void RunCommand(char letter);
  void ColumnClick(int position);
  void SelectAllMessages();
  void ChooseView(int item);  // 0 short list, 1 long list, 2 full text
  // Shows the logic's state in the controls.
  void Sync();

  MailViewer viewer{this};
  MessageDisplay display{viewer};
  ViewChoice view;
  int sortKey = 0;
  int sortOrder = 0;  // 0 ascending, 1 descending
  int DragShift = 0;
  Timer tmrUpdate;

  FolderTreeView* trvFolder;
  QTreeWidget* lstMail;
  QWidget* fraMessage;
  QTabBar* tabView;
  std::array<QWidget*, 2> fraView{};
  QPlainTextEdit* rtbView;
  QLabel* lblView;
  std::array<QCheckBox*, 2> chkView{};
  QLabel* lblReply;
  QComboBox* cboReply;
  QPushButton* cmdOpenBook;
  QTreeWidget* lstAttach;
  std::array<QPushButton*, 2> cmdAttach{};
  std::array<QLabel*, 2> lblAttach{};
  QPushButton* cmdDecrypt;
  std::array<QToolButton*, 2> cmdTrash{};
  std::array<QToolButton*, 2> cmdNavigate{};
  std::array<QLabel*, 3> lblStat{};
  std::array<QAction*, 3> mnuViewChoice{};
  QAction* mnuDiagnostic;
  QMenu* mnuSelected;
  QMenu* mnuEdit;
  std::array<QAction*, 7> mnuDeleteSel{};  // item 3 is the separator: null
  std::array<QAction*, 2> mnuSave{};
  std::array<QAction*, 4> mnuText{};
  QAction* mnuPrint = nullptr;
  QAction* mnuClipMsg = nullptr;
  std::string FindText;  // the last search text
  int FindMode = 0;      // where Find Again searches: 0 the pane, 1 the messages of the folder
  std::unique_ptr<Printer> printer;  // made on first use: the default printer

  // The file, text and edit commands (also run by tests).
  void TextCommand(int item);
  void Print();
  void EditKey(int item);
  void Find(int item);

  // ViewerHost
  void ShowMessage(int position) override;
  void MoveSelectedMessages(const std::string& folder, int mode) override;
  void CloseViewer() override;
  void BusyPointer(bool busy) override;
  void Refreshed() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildControls();
  void BuildMessagePanel(QWidget* central);
  void ConnectControls();
  void BuildMenus();
  void BuildMessageCommands(QMenu* file);
  void BuildFileCommands(QMenu* file);
  void BuildEditCommands();
  void BuildClipboardCommands(QMenu* tools);
  // A menu entry that runs `action` on the window's selection, then shows the result.
  template <typename Action>
  QAction* ConnectCommand(QAction* entry, Action action);
  template <typename Action>
  QAction* AddCommand(QMenu* menu, const char* caption, Action action);
  void TakePaneText();
  void RunOnSelection(const std::function<void()>& command);
  // frm_viewer_commands.cpp: the Tools menu and the controls that hand the message on.
  void BuildToolsMenu(QMenu* tools);
  void ConnectCommandControls();
  void RunDecryptMenu(int index);
  void RunReplyVia(bool typed);
  void SyncReplyList();
  void Load();
  void Unload();
  void LayOut();
  // The five visible list columns keep their shares of the list's room (viewer_shell.h).
  void FitListColumns();
  int ListRoom() const;
  std::array<int, 5> ListColumnWidths() const;
  void FillList();
  void SyncSelection();
  void SyncPane();
  void TakeSelection();
  void PaneFocusRule();
  void TabChanged(int index);
  void StartDrag();
  void UpdateDragShift(Qt::KeyboardModifiers modifiers);
  bool HandleKey(int key, Qt::KeyboardModifiers modifiers);
  void InboxTick();
  int RowOf(const QTreeWidgetItem* item) const;

  bool syncing_ = false;
  bool busy_ = false;
  unsigned long shownRevision_ = ~0UL;
  std::size_t savedSelStart_ = 0, savedSelLength_ = 0;
  bool restoreSelection_ = false;
  ColumnShares columnShares_{};
  bool columnSharesSet_ = false;  // taken at the first layout of the shown window
  bool fittingColumns_ = false;   // the widths being set are the layout's, not the user's
};

// The viewer as the program's windows move it (SwitchToWindow(3), F5): shown, loaded first when
// needed; its state 0 normal, 1 minimised, 2 maximised (0 while it is not loaded).
void ShowViewerWindow();
int ViewerWindowState();
void SetViewerWindowState(int state);
// Closes the viewer when it is loaded; its unload runs first.
void CloseViewerWindow();

}  // namespace zvl
