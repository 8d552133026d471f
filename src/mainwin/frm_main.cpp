/*
 * Builds the main window's tabs, menus and status bar and keeps them in step with a model that
 * holds the state. User input travels one way: a widget's signal writes the new value into model_
 * or calls a command function with the entry's index. SyncFromModel travels the other way and
 * copies the model into the widgets, with syncing_ set so that the handlers it sets off do not
 * write back. An application-wide event filter offers keys to the window's key table before the
 * widgets get them. One log box is shared by the three tabs and moved to the page on top.
 * Placement is kept in the model in twips and converted to pixels at the edges.
 */
#include "mainwin/frm_main.h"

#include "mainwin/dial_up.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextCursor>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>

#include "core/frm_about.h"
#include "core/main_window.h"
#include "core/qt_window_edge.h"
#include "core/qt_window_menu.h"
#include "core/shutdown.h"
#include "core/state.h"
#include "core/window_menus.h"
#include "mainwin/explorer_ops.h"
#include "mainwin/explorer_tree.h"
#include "mainwin/frm_main_parts.h"
#include "mainwin/main_layout.h"
#include "mainwin/main_menus.h"
#include "mainwin/queue_commands.h"
#include "mainwin/queue_list.h"
#include "mainwin/send_loop.h"

namespace zvl {

using namespace mainwin_ui;

namespace {

// How long the first activation waits for the window to be exposed.
constexpr int kUnexposedActivationMs = 2000;

// The eight icon states: a colour for what runs, a small flag while new messages wait.
QIcon StateIcon(const std::string& state) {
  QColor colour(40, 90, 160);
  // rfind with position 0 can match only at the start, so these are prefix tests. "DecFlag" turns
  // green here and gets the flag below; a state with none of the three prefixes keeps the blue.
  if (state.rfind("Net", 0) == 0) colour = QColor(220, 140, 20);
  if (state.rfind("Dec", 0) == 0) colour = QColor(40, 150, 60);
  if (state.rfind("Error", 0) == 0) colour = QColor(200, 30, 30);
  QPixmap pm(32, 32);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(colour);
  p.setPen(Qt::NoPen);
  p.drawEllipse(2, 2, 28, 28);
  p.setPen(QPen(Qt::white, 3));
  p.drawLine(9, 10, 23, 10);  // a Z, for Zorvel
  p.drawLine(23, 10, 9, 22);
  p.drawLine(9, 22, 23, 22);
  // The length test comes first so that the subtraction cannot wrap around for a short name. It
  // also means that a state of just "Flag" gets no flag.
  if (state.size() > 4 && state.substr(state.size() - 4) == "Flag") {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(250, 220, 0));
    p.drawRect(20, 0, 12, 9);
  }
  return QIcon(pm);
}

// Draws the error mark in code, so no image file is needed: a red disc with an exclamation mark
// made of a line from y 3 to 10 and a dot at 13.
QPixmap ErrorPicture() {
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(200, 30, 30));
  p.setPen(Qt::NoPen);
  p.drawEllipse(0, 0, 16, 16);
  p.setPen(QPen(Qt::white, 2));
  p.drawLine(8, 3, 8, 10);
  p.drawPoint(8, 13);
  return pm;
}

}  // namespace

// The order matters: panels and menus must exist before SyncFromModel writes to them.
frmMain::frmMain(MainWindowModel& model, QWidget* parent) : QMainWindow(parent), model_(model) {
  setObjectName("frmMain");
  tabMain = new QTabWidget(this);
  tabMain->setObjectName("tabMain");
  txtLog = new QPlainTextEdit;
  txtLog->setObjectName("txtLog");
  txtLog->setReadOnly(true);
  // Mouse events of a text edit arrive at its viewport, not at the edit itself, so the
  // double-click test in eventFilter watches the viewport.
  txtLog->viewport()->installEventFilter(this);
  fraMain[0] = BuildExplorerPanel();
  fraMain[1] = BuildQueuePanel();
  // The Log page starts empty; PlaceLog moves the shared log box onto it when its tab is on top.
  fraMain[2] = new PanelWidget([this] { LayOut(); });
  fraMain[2]->setObjectName("fraMain2");
  tabMain->addTab(fraMain[0], tr("E&xplore"));
  tabMain->addTab(fraMain[1], tr("&Queue"));
  tabMain->addTab(fraMain[2], tr("&Log"));
  setCentralWidget(tabMain);
  // Connected after the pages are added, because adding the first page already emits
  // currentChanged and TabClicked would run on a half-built window.
  connect(tabMain, &QTabWidget::currentChanged, this, [this](int i) { TabClicked(i); });

  barStat = new QLabel;
  barStat->setObjectName("barStat");
  // A QLabel has no clicked signal, so presses on the status text and the error picture are picked
  // up in eventFilter.
  barStat->installEventFilter(this);
  PictureError = new QLabel;
  PictureError->setObjectName("PictureError");
  PictureError->setPixmap(ErrorPicture());
  PictureError->installEventFilter(this);
  statusBar()->addWidget(PictureError);
  statusBar()->addWidget(barStat, 1);
  barProgress = new QProgressBar;
  barProgress->setObjectName("barProgress");
  barProgress->setVisible(false);
  statusBar()->addPermanentWidget(barProgress);
  BuildMenus();
  // The window sees every key before its controls.
  qApp->installEventFilter(this);
  setMinimumHeight(TwipsToPx(this, kMainMinHeight));
  resize(800, 560);
  // From here on, calls made through St().mainView reach this window.
  St().mainView = this;
  SyncFromModel();
  // TabChanged counts tabs from 1 while Qt counts from 0, so the first tab is passed as 1. The
  // call is needed here because SyncFromModel reports a tab only when it had to switch to it.
  TabChanged(tabMain->currentIndex() + 1);
}

frmMain::~frmMain() {
  qApp->removeEventFilter(this);
  // The null view takes over so that later calls through mainView do not reach a destroyed window.
  // A different view that was installed in the meantime is left in place.
  if (St().mainView == this) St().mainView = &NullMainWindowView();
}

void frmMain::FillFolderTree(const std::string& root, int flag) {
  ExplorerFillFolderTree(root, flag != 0);
}

// Disabling a widget disables its children too, so this covers all three pages with the log, and
// the menus. The status bar is a separate child and stays enabled.
void frmMain::EnableControls(bool enabled) {
  tabMain->setEnabled(enabled);
  menuBar()->setEnabled(enabled);
}

// Override cursors form a stack: each call with true needs one matching call with false. After two
// calls with true and one with false the wait cursor still shows.
void frmMain::SetBusy(bool busy) {
  if (busy)
    QApplication::setOverrideCursor(Qt::WaitCursor);
  else
    QApplication::restoreOverrideCursor();
}

// Runs the same preparation as opening the Queue menu and then reads the flag of entry 1, Delete,
// so the answer agrees with what the menu would show.
bool frmMain::QueueDeleteEnabled() {
  OpenQueueMenu();
  return model_.mnuMultiQueEnabled[1];
}

void frmMain::QueueDelete() { ClickMultiQue(1); }

QWidget* frmMain::BuildQueuePanel() {
  auto* panel = new PanelWidget([this] { LayOut(); });
  panel->setObjectName("fraMain1");
  lstQ = new QTreeWidget(panel);
  lstQ->setObjectName("lstQ");
  lstQ->setRootIsDecorated(false);
  chkSend = new QCheckBox(tr("&Send"), panel);
  chkSend->setObjectName("chkSend");
  cmdAbort = new QPushButton(tr("&Abort"), panel);
  cmdAbort->setObjectName("cmdAbort");
  connect(cmdAbort, &QPushButton::clicked, this, [this] {
    txtLog->setFocus();
    ClickAbort();
  });
  chkRLatent = new QCheckBox(tr("Add random latency:"), panel);
  chkRLatent->setObjectName("chkRLatent");
  chkROrder = new QCheckBox(tr("Send in random order"), panel);
  chkROrder->setObjectName("chkROrder");
  for (int k = 0; k < 2; ++k) {
    txtRLatent[k] = new QLineEdit(panel);
    txtRLatent[k]->setObjectName(QString("txtRLatent%1").arg(k));
    // textEdited is emitted for typing but not for setText, so SyncQueue can fill the boxes
    // without this handler writing back, and no syncing_ test is needed.
    connect(txtRLatent[k], &QLineEdit::textEdited, this,
            [this, k](const QString& t) { model_.txtRLatent[k] = U(t); });
    connect(txtRLatent[k], &QLineEdit::editingFinished, this, [] { NormalizeLatencyBoxes(); });
  }
  lstQ->setSortingEnabled(false);  // the model keeps the list's order
  lstQ->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // Clicks and keys do not open an editor; a label is edited only when StartLabelEdit calls
  // editItem, which works without triggers.
  lstQ->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lstQ->header()->setSectionsClickable(true);
  lstQ->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(lstQ, &QTreeWidget::itemSelectionChanged, this, [this] { QueueSelectionChanged(); });
  // The current row can move without a change of the selection, and the model keeps both, so both
  // signals are needed.
  connect(lstQ, &QTreeWidget::currentItemChanged, this, [this] { QueueSelectionChanged(); });
  connect(lstQ, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    OpenQueueMenu();
    SyncQueueMenu();
    // For a scroll area the requested position is in viewport coordinates, so the viewport has to
    // map it; mapping from the list itself would be off by its header and frame.
    mnuQue->popup(lstQ->viewport()->mapToGlobal(at));
  });
  // Header sections count from 0 and ClickQueueColumn from 1, so a click on the first column
  // passes 1.
  connect(lstQ->header(), &QHeaderView::sectionClicked, this,
          [](int c) { ClickQueueColumn(c + 1); });
  connect(lstQ, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
    // itemChanged is emitted for program changes as well. Only a change in column 0 of the row
    // whose key StartLabelEdit recorded counts as a typed label.
    if (syncing_ || column != 0 || editingKey_.isEmpty() ||
        item->data(0, Qt::UserRole).toString() != editingKey_)
      return;
    // Cleared before the label is handed on, so that further item changes caused by that call are
    // not taken for a second edit.
    editingKey_.clear();
    const std::string typed = U(item->text(0));
    if (!QueueLabelEdited(typed)) SyncFromModel();
  });
  connect(chkSend, &QCheckBox::clicked, this, [this](bool on) {
    if (syncing_) return;
    model_.chkSend = on ? 1 : 0;
    ClickSend();
  });
  connect(chkRLatent, &QCheckBox::clicked, this, [this](bool on) {
    if (syncing_) return;
    model_.chkRLatent = on ? 1 : 0;
    ClickRLatent();
  });
  connect(chkROrder, &QCheckBox::clicked, this, [this](bool on) { model_.chkROrder = on ? 1 : 0; });
  // Stores a width the user dragged. Hiding or sizing columns in SyncQueue emits this signal too,
  // and without the syncing_ test those sizes would be written back. The range test covers a list
  // that has more columns than the model.
  connect(lstQ->header(), &QHeaderView::sectionResized, this, [this](int c, int, int w) {
    if (!syncing_ && c >= 0 && c < static_cast<int>(model_.lstQColumns.size()))
      model_.lstQColumns[static_cast<std::size_t>(c)].width = w;
  });
  return panel;
}

// The position of an entry in its array is also the index given to its click function and, for the
// checkable ones, to the model's flags in SyncMenus. Reordering the captions would therefore run
// other commands.
void frmMain::BuildMenus() {
  BuildFileMenu();
  mnuView = menuBar()->addMenu(tr("&View"));
  mnuView->setObjectName("mnuView");
  connect(mnuView, &QMenu::aboutToShow, this, [] { MenuOpening(); });
  const char* showNames[3] = {"&Double List", "&Wide List", "Files on &Right"};
  for (int i = 0; i < 3; ++i) {
    mnuExSHow[i] = mnuView->addAction(showNames[i], this, [i] { ClickExSHow(i); });
    mnuExSHow[i]->setCheckable(true);
  }
  mnuView->addSeparator();
  mnuEditPatterns[0] =
      mnuView->addAction(tr("Edit Patterns..."), this, [] { ClickEditPatterns(0); });
  mnuEditPatterns[1] =
      mnuView->addAction(tr("De&fault Patterns"), this, [] { ClickEditPatterns(1); });
  mnuView->addSeparator();
  mnuClearLog = mnuView->addAction(tr("&Clear Log"), this, [] { ClickClearLog(); });
  // This is a real shortcut on the action, unlike the keys named in the File menu's captions.
  mnuClearLog->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));

  mnuQue = menuBar()->addMenu(tr("Q&ueue"));
  mnuQue->setObjectName("mnuQue");
  connect(mnuQue, &QMenu::aboutToShow, this, [this] {
    OpenQueueMenu();
    SyncQueueMenu();
  });
  mnuMultiQue[0] = mnuQue->addAction(tr("Give &Priority"), this, [] { ClickMultiQue(0); });
  mnuMultiQue[1] = mnuQue->addAction(tr("Delete"), this, [] { ClickMultiQue(1); });
  mnuChangeProfile = mnuQue->addAction(tr("Change Pro&file"), this, [this] { StartLabelEdit(); });
  mnuViewQue = mnuQue->addAction(tr("&View Message"), this, [] { ClickViewQue(); });
  mnuQue->addSeparator();
  mnuPrevDumm = mnuQue->addAction(tr("Previe&w Dummies"), this, [] { ClickPrevDumm(); });
  mnuPrevDumm->setCheckable(true);
  mnuQue->addSeparator();
  mnuRefreshQue[0] = mnuQue->addAction(tr("Refresh"), this, [] { ClickRefreshQue(0); });
  mnuRefreshQue[1] = mnuQue->addAction(tr("&Clear Que"), this, [] { ClickRefreshQue(1); });

  BuildToolsMenu();

  auto* options = menuBar()->addMenu(tr("&Options"));
  auto* popups = options->addMenu(tr("Pop-Up &Messages"));
  const char* popUpNames[6] = {"Queue", "Stats Refresh", "Retrieval",
                               "News",  "General",       "Capability Update"};
  for (int i = 0; i < 6; ++i) {
    mnuPopUp[i] = popups->addAction(popUpNames[i], this, [i] { ClickPopUpMenu(i); });
    mnuPopUp[i]->setCheckable(true);
  }
  options->addSeparator();
  const char* dialNames[3] = {"&Verify Connection", "Dial When &Needed", "Hang &Up Automatically"};
  for (int i = 0; i < 3; ++i) {
    // Qt flips the check mark by itself before this handler runs. SyncMenus then sets all marks
    // from the model, so they show what ClickDialOpt actually left there.
    mnuDialOpt[i] = options->addAction(dialNames[i], this, [this, i] {
      ClickDialOpt(i);
      SyncMenus();
    });
    mnuDialOpt[i]->setCheckable(true);
  }
  BuildShellMenus();
}

// Captions show the keys the window's key table handles; the actions carry no shortcut of
// their own, so each key runs its command once.
void frmMain::BuildFileMenu() {
  mnuFile = menuBar()->addMenu(tr("&File"));
  mnuFile->setObjectName("mnuFile");
  connect(mnuFile, &QMenu::aboutToShow, this, [] { MenuOpening(); });
  mnuOpen = mnuFile->addAction(tr("&Open"), this, [] { ClickOpenMenu(); });
  mnuSelected = mnuFile->addMenu(tr("&Selected Files"));
  mnuSelected->setObjectName("mnuSelected");
  // Qt shows the text after a tab in the shortcut column without making it a shortcut. The keys in
  // square brackets are simply part of the label.
  const char* selectNames[13] = {"&Move To...\tCtrl+M",
                                 "Mo&ve Again\tCtrl+F5",
                                 "&Copy To...\tCtrl+O",
                                 "Copy A&gain\tCtrl+F6",
                                 "&Rename\tCtrl+R",
                                 "&Delete\tDel",
                                 "Delete &Set  [Ctrl+Del]",
                                 "&Wipe\tShift+Del",
                                 "Wipe Se&t  [Ctrl+Shift+Del]",
                                 "-",
                                 "Cop&y Files  [Ctrl+Shift+C]",
                                 "C&ut Files  [Ctrl+Shift+X]",
                                 "&Paste Files  [Ctrl+Shift+V]"};
  for (int i = 0; i < 13; ++i) {
    // The separator takes up index 9, so the entries after it keep their numbers: "Cop&y Files" is
    // 10 for ClickSelect.
    if (i == 9) {
      mnuSelect[i] = mnuSelected->addSeparator();
      continue;
    }
    mnuSelect[i] = mnuSelected->addAction(selectNames[i], this, [i] { ClickSelect(i); });
  }
  mnuSelectSendTo = mnuSelected->addMenu(tr("&Send To"));
  mnuSelectSendTo->setObjectName("mnuSelectSendTo");
  mnuSelFolders = mnuFile->addMenu(tr("&Folders"));
  mnuSelFolders->setObjectName("mnuSelFolders");
  const char* folderNames[4] = {"&New", "&Remove", "Re&name", "E&xplorer"};
  for (int i = 0; i < 4; ++i) {
    mnuFolder[i] = mnuSelFolders->addAction(folderNames[i], this, [this, i] {
      if (i != 2) {
        ClickFolderMenu(i);
        return;
      }
      // Rename has no command here: it opens the tree's label editor on the selected folder, and
      // does nothing when that node has no item.
      if (QTreeWidgetItem* item = FolderItem(St().mainwin.selectedFolderNode))
        trvFolder->editItem(item);
    });
  }
  mnuFile->addSeparator();
  // Goes through closeEvent, so Exit can be refused just like closing the window.
  mnuExit = mnuFile->addAction(tr("E&xit"), this, [this] { close(); });
}

void frmMain::BuildToolsMenu() {
  mnuTools = menuBar()->addMenu(tr("&Tools"));
  mnuTools->setObjectName("mnuTools");
  const char* checkNames[3] = {"&Check Email\tCtrl+E", "Get &News\tCtrl+N",
                               "Check Email And Ne&ws\tCtrl+W"};
  for (int i = 0; i < 3; ++i)
    mnuCheckMail[i] = mnuTools->addAction(checkNames[i], this, [i] { ClickCheckMail(i); });
  mnuAbortConnection =
      mnuTools->addAction(tr("&Abort Connection\tF8"), this, [] { ClickAbortConnection(); });
  mnuSuspendAuto =
      mnuTools->addAction(tr("Disable A&uto Functions"), this, [] { ClickSuspendAuto(); });
  // Qt toggles the mark on a click; the next SyncMenus sets it to the model's value.
  mnuSuspendAuto->setCheckable(true);
  mnuTools->addSeparator();
  const char* dialNames[2] = {"&Dial", "&Hang Up"};
  for (int i = 0; i < 2; ++i)
    mnuDial[i] = mnuTools->addAction(dialNames[i], this, [i] { ClickDial(i); });
  mnuTools->addSeparator();
  const char* statsNames[4] = {"&Refresh Stats", "View &Stats", "Get CPunk &Keys", "Get &Mix Keys"};
  for (int i = 0; i < 4; ++i)
    mnuStats[i] = mnuTools->addAction(statsNames[i], this, [i] { ClickStats(i); });
  mnuTools->addSeparator();
  mnuClipKey = mnuTools->addAction(tr("Add Key From Clip&board"), this, [] { ClickClipKey(); });
  mnuViewRing[0] = mnuTools->addAction(tr("&View PGP Keyring"), this, [] { ClickViewRing(0); });
  mnuViewRing[1] = mnuTools->addAction(tr("View Mi&x Keyring"), this, [] { ClickViewRing(1); });
}

// The Window and Help menus; the configuration dialogs are opened from the Window menu.
void frmMain::BuildShellMenus() {
  AddWindowMenu(menuBar(), this);
  // The menu's manual opens at the part for the tab on top (F1 always at "#Explore").
  auto help = [this](int which) {
    static const char* const kAnchors[3] = {"", "#Queue", "#Log"};
    // The clamp keeps the array index valid even for -1, which Qt returns when no tab is current.
    // With the Queue tab on top, entry 0 passes "#Queue"; other entries pass empty texts.
    ShowHelp(which, which == 0 ? kAnchors[std::clamp(tabMain->currentIndex(), 0, 2)] : "",
             which == 0 ? "2" : "");
  };
  auto* helpMenu = menuBar()->addMenu(tr("&Help"));
  const auto& helpNames = HelpMenuCaptions();
  for (int i = 0; i < static_cast<int>(helpNames.size()); ++i) {
    const std::string& name = helpNames[static_cast<std::size_t>(i)];
    // The caption's position is what ShowHelp receives, so separators and empty captions still use
    // up a number; an empty one adds nothing to the menu.
    if (name == "-")
      helpMenu->addSeparator();
    else if (!name.empty())
      helpMenu->addAction(Q(name), this, [help, i] { help(i); });
  }
  helpMenu->addSeparator();
  helpMenu->addAction(tr("&About..."), this, [this] {
    frmAbout about(this);
    about.exec();
  });
}

void frmMain::SyncFromModel() {
  // The setters below emit signals such as currentChanged and itemSelectionChanged. While this
  // flag is set their handlers return at once; otherwise half-copied widget states would overwrite
  // the model.
  syncing_ = true;
  setWindowTitle(Q(model_.caption));
  SyncQueue();
  SyncExplorer();
  SyncMenus();
  SyncLogAndStatus();
  // Remembered before the switch, since afterwards the two are equal. TabClicked ignores the
  // switch because of syncing_, so TabChanged and PlaceLog are called below, once the flag is off.
  const bool tabChanged = tabMain->currentIndex() != model_.selectedTab;
  if (tabChanged) tabMain->setCurrentIndex(model_.selectedTab);
  syncing_ = false;
  // The layout follows the View menu's switches; a tab chosen by the program moves the log.
  if (laidOutFor_ != model_.mnuExSHow) LayOut();
  if (tabChanged) {
    TabChanged(model_.selectedTab + 1);
    PlaceLog();
  }
}

void frmMain::SyncQueue() {
  const auto& cols = model_.lstQColumns;
  if (lstQ->columnCount() != static_cast<int>(cols.size()) && !cols.empty())
    lstQ->setColumnCount(static_cast<int>(cols.size()));
  QStringList headers;
  for (const auto& c : cols) headers << Q(c.text);
  if (!cols.empty()) lstQ->setHeaderLabels(headers);
  for (std::size_t c = 0; c < cols.size(); ++c) {
    // A width of 0 in the model stands for a hidden column. The width is set only when positive,
    // so a hidden column is not given a size.
    lstQ->setColumnHidden(static_cast<int>(c), cols[c].width == 0);
    if (cols[c].width > 0) lstQ->setColumnWidth(static_cast<int>(c), cols[c].width);
  }
  chkSend->setChecked(model_.chkSend == 1);
  chkSend->setStyleSheet(model_.chkSendAlert ? "color: rgb(255, 0, 0)" : "");
  // This pointer belongs to the window alone; the application-wide one from SetBusy lies over it
  // while it is set.
  if (model_.busyPointer)
    setCursor(Qt::BusyCursor);
  else
    unsetCursor();
  chkSend->setEnabled(St().pgp.SendSwitchEnabled);  // off while no profile can send
  chkRLatent->setChecked(model_.chkRLatent == 1);
  chkROrder->setChecked(model_.chkROrder == 1);
  for (int k = 0; k < 2; ++k) {
    // Setting even the same text would move the cursor to the end and drop the selection while the
    // user is typing.
    if (txtRLatent[k]->text() != Q(model_.txtRLatent[k]))
      txtRLatent[k]->setText(Q(model_.txtRLatent[k]));
    txtRLatent[k]->setEnabled(model_.txtRLatentEnabled[k]);
  }
  // The rows are rebuilt only when lstQRefresh differs from the value last shown, so other
  // repaints keep the scroll position and an open label editor. Code that changes lstQItems must
  // change lstQRefresh too, or the list keeps the old rows.
  if (shownQueue_ != model_.lstQRefresh) {
    shownQueue_ = model_.lstQRefresh;
    lstQ->clear();
    QList<QTreeWidgetItem*> items;
    for (const auto& row : model_.lstQItems) {
      auto* item = new QTreeWidgetItem;
      for (int c = 0; c < 11; ++c) item->setText(c, Q(row.cells[static_cast<std::size_t>(c)]));
      // The key ties the row to the model; QueueSelectionChanged and the label editing read it
      // back.
      item->setData(0, Qt::UserRole, Q(row.key));
      // editItem opens an editor only on items that carry this flag.
      item->setFlags(item->flags() | Qt::ItemIsEditable);
      items << item;
    }
    lstQ->addTopLevelItems(items);
    // Selection belongs to the view, so it can be restored only after the items are in the list.
    // NoUpdate makes the row current without disturbing the selection just restored.
    for (int i = 0; i < items.size(); ++i) {
      const auto& row = model_.lstQItems[static_cast<std::size_t>(i)];
      items[i]->setSelected(row.selected);
      if (row.key == model_.lstQCurrent)
        lstQ->setCurrentItem(items[i], 0, QItemSelectionModel::NoUpdate);
    }
  }
  const std::string queueTag = QueueTabCaption();
  // The ampersands are removed because a tab would read them as key markers. An empty tag gives
  // the plain caption.
  tabMain->setTabText(1, model_.tabTags[1].empty() ? tr("Queue") : Q(queueTag).remove('&'));
}

void frmMain::QueueSelectionChanged() {
  if (syncing_) return;
  auto& items = model_.lstQItems;
  // Rows are matched by position, which works because Qt does not sort the list. The loop stops at
  // the shorter side, as the model may already hold a different number of rows than the list
  // shows.
  for (int i = 0; i < lstQ->topLevelItemCount() && i < static_cast<int>(items.size()); ++i)
    items[static_cast<std::size_t>(i)].selected = lstQ->topLevelItem(i)->isSelected();
  const QTreeWidgetItem* current = lstQ->currentItem();
  // The current row is kept by key rather than by position; no current row is stored as an empty
  // string.
  model_.lstQCurrent = current ? U(current->data(0, Qt::UserRole).toString()) : std::string();
}

void frmMain::StartLabelEdit() {
  QTreeWidgetItem* item = lstQ->currentItem();
  lstQ->setFocus();
  if (!item) return;
  // Recorded before the editor opens, because the itemChanged handler accepts a change only for
  // this key. Without a current row just the focus moves.
  editingKey_ = item->data(0, Qt::UserRole).toString();
  lstQ->editItem(item, 0);
}

// Only copies flags; both callers run OpenQueueMenu first, which has to come before this for the
// flags to be up to date.
void frmMain::SyncQueueMenu() {
  for (int i = 0; i < 2; ++i) {
    mnuMultiQue[i]->setEnabled(model_.mnuMultiQueEnabled[static_cast<std::size_t>(i)]);
    mnuRefreshQue[i]->setEnabled(model_.mnuRefreshQueEnabled[static_cast<std::size_t>(i)]);
  }
  mnuChangeProfile->setEnabled(model_.mnuChangeProfileEnabled);
  mnuViewQue->setEnabled(model_.mnuViewQueEnabled);
}

// setChecked does not emit triggered, so copying the marks runs none of the menu commands.
void frmMain::SyncMenus() {
  for (int i = 0; i < 6; ++i) mnuPopUp[i]->setChecked(model_.mnuPopUp[i]);
  for (int i = 0; i < 3; ++i) mnuDialOpt[i]->setChecked(model_.mnuDialOpt[i]);
  for (int i = 0; i < 3; ++i) mnuExSHow[i]->setChecked(model_.mnuExSHow[i]);
  mnuPrevDumm->setChecked(model_.mnuPrevDumm);
  mnuSuspendAuto->setChecked(model_.mnuSuspendAuto);
  mnuQue->setEnabled(model_.mnuQueEnabled);
  // The entries are made anew at each sync and clear() deletes the old ones, so no pointer to them
  // may be kept. At most ten are shown, and each passes its index in mnuSendTo to ClickSendTo.
  mnuSelectSendTo->clear();
  for (int i = 0; i < static_cast<int>(model_.mnuSendTo.size()) && i < 10; ++i) {
    auto* a = mnuSelectSendTo->addAction(Q(model_.mnuSendTo[static_cast<std::size_t>(i)].caption),
                                         this, [i] { ClickSendTo(i); });
    a->setData(Q(model_.mnuSendTo[static_cast<std::size_t>(i)].path));
  }
  mnuSelectSendTo->menuAction()->setVisible(model_.mnuSelectSendToVisible);
}

void frmMain::SyncLogAndStatus() {
  // Only a changed log is put back (the box shows CR LF as plain line breaks, so the model's
  // text is compared with what was last put in): other repaints keep the user's selection.
  const QString log = Q(model_.txtLog);
  if (shownLog_ != log) {
    shownLog_ = log;
    txtLog->setPlainText(log);
    txtLog->moveCursor(QTextCursor::End);
    txtLog->verticalScrollBar()->setValue(txtLog->verticalScrollBar()->maximum());
  }
  PictureError->setVisible(model_.PictureErrorVisible);
  barStat->setText(Q(model_.barStat));
  // The maximum goes first because a progress bar ignores a value outside its range: with the
  // maximum still at 10, a value of 50 would be dropped.
  barProgress->setMaximum(static_cast<int>(model_.barProgress.Max));
  barProgress->setValue(static_cast<int>(model_.barProgress.Value));
  barProgress->setVisible(model_.barProgress.Visible);
  setWindowIcon(StateIcon(model_.icon));
}

// Converts the model's twips to pixels for this window. A width or height of 0 or less keeps the
// present size.
void frmMain::ApplyPlacement() {
  // A position that is on no screen now is brought back onto the primary screen.
  QRect want(TwipsToPx(this, model_.Left), TwipsToPx(this, model_.Top),
             model_.Width > 0 ? TwipsToPx(this, model_.Width) : width(),
             model_.Height > 0 ? TwipsToPx(this, model_.Height) : height());
  // Any overlap with one screen's usable area is enough, so a window that is partly off the screen
  // stays where it was.
  bool visible = false;
  for (QScreen* s : QGuiApplication::screens())
    if (s->availableGeometry().intersects(want)) visible = true;
  if (!visible && QGuiApplication::primaryScreen())
    want.moveTopLeft(QGuiApplication::primaryScreen()->availableGeometry().topLeft());
  resize(want.size());
  move(want.topLeft());
  // Set last: until the first placement is done, StorePlacement ignores move and resize events, so
  // the sizes from construction do not overwrite the stored placement.
  placed_ = true;
}

void frmMain::ShowPlaced() {
  // The normal size and position are applied even when the window opens maximized, so that it has
  // them to return to. The 2 is the maximized code set in changeEvent; other values open a normal
  // window.
  ApplyPlacement();
  if (model_.WindowState == 2)
    showMaximized();
  else
    show();
}

void frmMain::StorePlacement() {
  // The & binds before the ||, so this reads as "not placed yet, or minimized or maximized". In
  // those states the model keeps the last normal placement.
  if (!placed_ || windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)) return;
  model_.Left = PxToTwips(this, x());
  model_.Top = PxToTwips(this, y());
  model_.Width = PxToTwips(this, width());
  model_.Height = PxToTwips(this, height());
}

void frmMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (activated_) return;
  // A show event comes again whenever the window is shown after being hidden; the flag lets only
  // the first one start the wait.
  activated_ = true;
  // The first activation runs once the window is on the screen, so that its first picture is
  // drawn before the settings check, which may take a while, holds the program. (A window
  // manager exposes a new window a while after it is shown.) A window that is never exposed,
  // on another workspace for instance, is activated after a while all the same.
  QTimer::singleShot(kUnexposedActivationMs, this, [this] { model_.FirstActivated(); });
}

void frmMain::moveEvent(QMoveEvent* event) {
  QMainWindow::moveEvent(event);
  StorePlacement();
}

void frmMain::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  StorePlacement();
}

void frmMain::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() != QEvent::WindowStateChange) return;
  auto s = windowState();
  // Minimized is tested first because a maximized window that is minimized can carry both flags;
  // it counts as 1, not 2.
  model_.WindowState = (s & Qt::WindowMinimized) ? 1 : (s & Qt::WindowMaximized) ? 2 : 0;
}

bool frmMain::eventFilter(QObject* watched, QEvent* event) {
  const auto type = event->type();
  if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) && isActiveWindow()) {
    // The same key is first delivered to the QWindow, where this cast gives null, and then to a
    // widget. Testing window() leaves the keys of dialogs and other windows alone.
    auto* w = qobject_cast<QWidget*>(watched);
    if (w && w->window() == this && KeyEvent(event)) return true;
  }
  // Expose events go to the QWindow behind the widget, hence the comparison with windowHandle().
  // The zero timer puts the activation after the current event has been handled.
  if (type == QEvent::Expose && model_.firstActivationDue && watched == windowHandle() &&
      windowHandle()->isExposed())  // runs after the window has drawn itself for the exposure
    QTimer::singleShot(0, this, [this] { model_.FirstActivated(); });
  // This object filters both the application and the label. The application's filter runs first,
  // and returning true ends delivery there, so a press is handled once.
  if (watched == PictureError && type == QEvent::MouseButtonPress) {
    auto* me = static_cast<QMouseEvent*>(event);
    if (me->button() == Qt::RightButton)
      RightClickPictureError();
    else
      ClickPictureError();
    return true;
  }
  if (watched == barStat && type == QEvent::MouseButtonPress) {
    ClickStatusBar();
    return true;
  }
  if (watched == txtLog->viewport() && type == QEvent::MouseButtonDblClick) {
    LogDoubleClick();
    return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

// Keys go to the window's key table first; a key it consumes goes no further. (A key that
// passes may reach the filter again for the widgets up the chain: it passes there too.)
bool frmMain::KeyEvent(QEvent* event) {
  auto* ke = static_cast<QKeyEvent*>(event);
  const auto mods = ke->modifiers();
  // Packs the modifiers into bits: Shift 1, Ctrl 2, Alt 4, so Ctrl+Shift gives 3.
  int shift = (mods & Qt::ShiftModifier ? 1 : 0) | (mods & Qt::ControlModifier ? 2 : 0) |
              (mods & Qt::AltModifier ? 4 : 0);
  MainShiftState(shift);
  // Releases only update the shift state above and then go on to the widget.
  if (event->type() != QEvent::KeyPress) return false;
  int key = ke->key();
  // Qt's values for A to Z are the capital letters' own codes and pass unchanged, Delete becomes
  // 46, and the rest are translated. A result of 0 means the key has no code and is left to the
  // widget.
  int code = key == Qt::Key_Delete                    ? 46
             : (key >= Qt::Key_A && key <= Qt::Key_Z) ? key
                                                      : QtKeyToKeyCode(key);
  if (code == 0) return false;
  const int before = code;
  MainKeyDown(code, shift);
  // MainKeyDown reports a key it used by changing the code, so a difference makes the filter
  // swallow the key.
  return code != before;
}

void frmMain::TabClicked(int index) {
  if (syncing_) return;
  // The model gets the tab before TabChanged runs, and PlaceLog comes before the focus is set,
  // because the log must already sit on the visible page to take it.
  model_.selectedTab = index;
  TabChanged(index + 1);
  PlaceLog();
  txtLog->moveCursor(QTextCursor::End);  // the newest lines show
  if (index == 0 && cboRecent->isVisible()) cboRecent->setFocus();
  if (index == 1) txtLog->setFocus();
  if (index == 2) {
    QTextCursor c = txtLog->textCursor();
    c.clearSelection();
    c.movePosition(QTextCursor::End);
    txtLog->setTextCursor(c);
    txtLog->setFocus();
  }
}

// The one log box goes to the tab on top: under the explorer, beside the Send button, or the
// whole Log tab.
void frmMain::PlaceLog() {
  const int t = tabMain->currentIndex();
  QWidget* page = fraMain[static_cast<std::size_t>(std::clamp(t, 0, 2))];
  // The layout functions calculate in twips, so the page size is converted on the way in and the
  // rectangle on the way out. On the Log tab the rectangle stays the whole page.
  const long W = PxToTwips(this, page->width()), H = PxToTwips(this, page->height());
  TwipRect r{0, 0, W, H};
  if (t == 0)
    r = LayoutExplorer(W, H, model_.mnuExSHow[0], model_.mnuExSHow[1], model_.mnuExSHow[2]).log;
  else if (t == 1)
    r = LayoutQueue(W, H, QueueColumn()).log;
  // Changing a widget's parent hides it, so it must be shown again; when the page is the same,
  // only the geometry is set.
  if (txtLog->parentWidget() != page) {
    txtLog->setParent(page);
    txtLog->show();
  }
  txtLog->setGeometry(TwipsToPx(this, r.left), TwipsToPx(this, r.top), TwipsToPx(this, r.width),
                      TwipsToPx(this, r.height));
  txtLog->raise();
  PictureError->raise();
}

void frmMain::closeEvent(QCloseEvent* event) {
  // UnloadMain runs only if QueryUnloadMain agreed. When either returns false the close is ignored
  // and the window stays open.
  if (!QueryUnloadMain() || !UnloadMain()) {
    event->ignore();
    return;
  }
  event->accept();
  // The program ends with its main window, whatever other windows are still open.
  QCoreApplication::quit();
}

}  // namespace zvl
