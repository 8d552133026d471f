/*
 * Builds the mail window with its controls, menus and signal connections, and carries its settings
 * between the stored cells and the screen. The constructor makes the controls, then the menus,
 * then loads; closing, or destruction without a close, writes the settings back once. Handlers
 * pass what the user does to the viewer and display members and then call Sync, which redraws the
 * controls from their state. Two flags are shared by the handlers: syncing_ marks changes made by
 * the window itself, and busy_ holds back the inbox timer during the window's own work.
 */
#include "mailstore/frm_viewer.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDrag>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTextBlock>
#include <QToolButton>
#include <QTreeWidget>

#include "core/cnf_cells.h"
#include "core/language.h"
#include "core/main_window_log.h"
#include "core/pdata_cells.h"
#include "core/qt_window_edge.h"
#include "core/qt_window_menu.h"
#include "core/qt_window_place.h"
#include "core/state.h"
#include "core/util_text.h"
#include "core/window_menus.h"
#include "mailstore/mailstore_state.h"
#include "mailstore/qt_folder_tree.h"
#include "mailstore/qt_mail_images.h"

namespace zvl {

namespace {

// A QPointer turns null by itself when the window is destroyed, so a closed viewer never leaves a
// dangling pointer here.
QPointer<frmViewer> gViewer;

}  // namespace

// Null while no viewer exists; unlike Loaded, this never makes one.
frmViewer* frmViewer::Window() { return gViewer; }

// The pointer is set only after the constructor returns, so while Load runs inside it, Window()
// still gives null.
frmViewer* frmViewer::Loaded() {
  if (!gViewer) gViewer = new frmViewer();
  return gViewer;
}

// The order matters: BuildMenus needs the tree made in BuildControls for its folder menu, and Load
// touches both the list and the diagnostic menu entry.
frmViewer::frmViewer(QWidget* parent)
    : QMainWindow(parent), tmrUpdate(St().timers, [this] { InboxTick(); }) {
  // Closing deletes the window, so the next call of Loaded builds a fresh one from the stored
  // settings.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle("View Mail");
  tmrUpdate.SetInterval(300);
  BuildControls();
  BuildMenus();
  Load();
}

// Covers destruction without a close. After a normal close the flag is already false, so the
// settings are not written twice.
frmViewer::~frmViewer() {
  if (St().ViewerLoaded) Unload();
}

void frmViewer::BuildControls() {
  auto* central = new QWidget(this);
  setCentralWidget(central);
  trvFolder = new FolderTreeView(viewer, central);
  trvFolder->setObjectName("trvFolder");
  lstMail = new QTreeWidget(central);
  lstMail->setObjectName("lstMail");
  lstMail->setRootIsDecorated(false);
  lstMail->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // With this policy a right click only raises a signal, and ConnectControls answers it with the
  // Selected Messages menu.
  lstMail->setContextMenuPolicy(Qt::CustomContextMenu);
  lstMail->header()->setSectionsClickable(true);
  // If Qt stretched the last column to fill the list, it would undo the widths that FitListColumns
  // sets.
  lstMail->header()->setStretchLastSection(false);
  BuildMessagePanel(central);
  for (int i = 0; i < 3; ++i) lblStat[i] = new QLabel(central);
  lblStat[2]->setText("000 / 000");
  ConnectControls();
}

// The message pane: the page tabs, the text and attachment pages and the buttons over them.
void frmViewer::BuildMessagePanel(QWidget* central) {
  fraMessage = new QWidget(central);
  tabView = new QTabBar(fraMessage);
  tabView->setObjectName("tabView");
  tabView->setExpanding(false);
  // These three tabs are permanent. SyncPane adds a fourth for attachments and removes it again as
  // the display's tab count asks.
  for (const char* t : {"&Original", "&Decrypted", "&Info"}) tabView->addTab(t);
  // Page 0 holds the text and its controls, page 1 the attachment list and its buttons.
  for (int i = 0; i < 2; ++i) fraView[i] = new QWidget(fraMessage);
  rtbView = new QPlainTextEdit(fraView[0]);
  rtbView->setObjectName("rtbView");
  rtbView->setReadOnly(true);
  rtbView->setContextMenuPolicy(Qt::CustomContextMenu);
  lblView = new QLabel(fraView[0]);
  chkView[0] = new QCheckBox("Header&s", fraView[0]);
  chkView[1] = new QCheckBox("&Raw", fraView[0]);
  lblReply = new QLabel(fraView[0]);
  QFont underlined = lblReply->font();
  underlined.setUnderline(true);
  lblReply->setFont(underlined);
  lblReply->setCursor(Qt::PointingHandCursor);
  cboReply = new QComboBox(fraView[0]);
  cmdOpenBook = new QPushButton("Open &Book", fraView[0]);
  lstAttach = new QTreeWidget(fraView[1]);
  lstAttach->setObjectName("lstAttach");
  lstAttach->setRootIsDecorated(false);
  lstAttach->setHeaderLabels({"Filename", "Content Type", "Encoding", "Encoded Size (k)"});
  cmdAttach[0] = new QPushButton("Save As...", fraView[1]);
  cmdAttach[1] = new QPushButton("Save and Open As...", fraView[1]);
  lblAttach[0] =
      new QLabel("Unless an attachment is PGP signed by a trusted sender, it may contain a virus.",
                 fraView[1]);
  lblAttach[1] = new QLabel("Click here for important information about viruses.", fraView[1]);
  cmdDecrypt = new QPushButton("Decrypt &Now", fraView[0]);
  cmdDecrypt->hide();
  const char* trashTips[] = {"Move to the trash", "Delete"};
  const char* navTips[] = {"Previous message", "Next message"};
  // Index 0 is trash and previous, index 1 is delete and next; the handlers and the drag cursor
  // rely on this order.
  for (int i = 0; i < 2; ++i) {
    cmdTrash[i] = new QToolButton(fraMessage);
    cmdTrash[i]->setToolTip(trashTips[i]);
    cmdTrash[i]->setIcon(MailImage(i == 0 ? "TrashEmpty" : "TrashFull"));
    cmdNavigate[i] = new QToolButton(fraMessage);
    cmdNavigate[i]->setToolTip(navTips[i]);
    cmdNavigate[i]->setArrowType(i == 0 ? Qt::LeftArrow : Qt::RightArrow);
  }
}

void frmViewer::ConnectControls() {
  connect(tabView, &QTabBar::currentChanged, this, &frmViewer::TabChanged);
  // Qt counts header sections from 0, ColumnClick from 1.
  connect(lstMail->header(), &QHeaderView::sectionClicked, this,
          [this](int i) { ColumnClick(i + 1); });
  // A column the user drags wider or narrower keeps its new share from then on.
  connect(lstMail->header(), &QHeaderView::sectionResized, this, [this](int section, int, int) {
    // FitListColumns also triggers this signal, once for each width it changes. Without the first
    // test, shares would be taken from a half-set row of widths. Sections 5 to 7 are the hidden
    // columns and have no share.
    if (!fittingColumns_ && columnSharesSet_ && section < 5)
      columnShares_ = SharesOfColumns(ListColumnWidths(), ListRoom(), false);
  });
  connect(lstMail, &QTreeWidget::itemSelectionChanged, this, &frmViewer::TakeSelection);
  // The menu does not exist yet when this is connected. The lambda captures the window and reads
  // the pointer at the click, when BuildMenus has long run.
  connect(lstMail, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { mnuSelected->popup(lstMail->viewport()->mapToGlobal(p)); });
  connect(rtbView, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { mnuEdit->popup(rtbView->mapToGlobal(p)); });
  for (int i = 0; i < 2; ++i) {
    // The clicked signal comes from the user only, not from setChecked, so SyncPane can set these
    // boxes without starting the handler.
    connect(chkView[i], &QCheckBox::clicked, this, [this, i](bool on) {
      if (syncing_) return;
      (i == 0 ? display.chkHeaders : display.chkRaw) = on;
      // The new switch value must be in the display before this call.
      display.HeadersRawClick(i);
      Sync();
    });
    connect(cmdNavigate[i], &QToolButton::clicked, this, [this, i] {
      // Navigate returns false when it could not move, and the beep tells the user so.
      if (!display.Navigate(i == 0 ? -1 : 1)) QApplication::beep();
      Sync();
    });
    connect(cmdAttach[i], &QPushButton::clicked, this, [this, i] {
      // No current row gives -1. The count test makes sure that the row number still points into
      // the attachments the display holds now.
      const int row = lstAttach->currentIndex().isValid() ? lstAttach->currentIndex().row() : -1;
      if (row < 0 ||
          lstAttach->topLevelItemCount() != static_cast<int>(display.pane.Attachments.size()))
        return;
      // While this is set, InboxTick puts its command off, so the message cannot be replaced in
      // the middle of the save.
      busy_ = true;
      SaveAttachment(viewer, display.pane, row, i == 1);
      busy_ = false;
      Sync();
    });
  }
  connect(lstAttach, &QTreeWidget::itemDoubleClicked, this, [this] { cmdAttach[0]->click(); });
  // Item views and text edits get mouse events on their viewport but keys and focus on the widget
  // itself, so both are watched for the mail list and the text pane.
  for (QWidget* w :
       {static_cast<QWidget*>(lstMail), lstMail->viewport(), static_cast<QWidget*>(rtbView),
        rtbView->viewport(), static_cast<QWidget*>(trvFolder), static_cast<QWidget*>(lstAttach),
        static_cast<QWidget*>(lblReply)})
    w->installEventFilter(this);
  ConnectCommandControls();
}

// The Selected Messages menu is made first because BuildToolsMenu later adds an entry to it. It
// also serves as the list's context menu, and the Edit menu as that of the text pane.
void frmViewer::BuildMenus() {
  QMenu* file = menuBar()->addMenu("&File");
  mnuSelected = new QMenu("Selected Messa&ges", this);
  file->addMenu(mnuSelected);
  BuildMessageCommands(file);
  BuildFileCommands(file);
  file->addSeparator();
  connect(file->addAction("&Default Inbox"), &QAction::triggered, this, [this] {
    viewer.DefaultInbox();
    Sync();
  });
  connect(file->addAction("Open Mail &Folder..."), &QAction::triggered, this, [this] {
    viewer.OpenMailFolder();
    Sync();
  });
  connect(file->addAction("&Explore Mail Folder"), &QAction::triggered, this,
          [this] { viewer.Explore(); });
  file->addSeparator();
  connect(file->addAction("E&xit"), &QAction::triggered, this, &QWidget::close);

  mnuEdit = menuBar()->addMenu("&Edit");
  // Text after the tab character is only displayed by Qt and registers no shortcut; the key itself
  // is handled in HandleKey.
  connect(mnuEdit->addAction("&Select All Messages\tCtrl+T"), &QAction::triggered, this,
          &frmViewer::SelectAllMessages);
  BuildEditCommands();

  QMenu* viewMenu = menuBar()->addMenu("&View");
  const char* views[] = {"&Short List", "&Long List\tCtrl+L", "&Full Text\tCtrl+U"};
  for (int i = 0; i < 3; ++i) {
    mnuViewChoice[i] = viewMenu->addAction(views[i]);
    mnuViewChoice[i]->setCheckable(true);
    // Qt flips a checkable entry on each click. ChooseView ends in Sync, which sets all three
    // marks again from the view.
    connect(mnuViewChoice[i], &QAction::triggered, this, [this, i] { ChooseView(i); });
  }
  viewMenu->addSeparator();
  connect(viewMenu->addAction("&Configuration...\tF7"), &QAction::triggered, this,
          [] { ShowConfigDialog(1, 0); });
  menuBar()->addMenu(trvFolder->mnuFolder);

  QMenu* tools = menuBar()->addMenu("&Tools");
  BuildToolsMenu(tools);
  BuildClipboardCommands(tools);

  AddWindowMenu(menuBar(), this);
  AddHelpMenu(menuBar(), this, "#ViewMail", "2");
}

void frmViewer::Load() {
  auto& s = St();
  s.ViewerLoaded = true;
  // Other code reaches the timer through this pointer to a member, so Unload has to take it back
  // before the window goes.
  s.mailstore.tmrUpdate = &tmrUpdate;
  display.pane.BodyStart = 1;
  viewer.ShownItemIndex = 0;
  viewer.FromAliases.clear();
  const auto& P = s.PData;
  auto px = [this](const std::string& twips) { return TwipsToPx(this, SafeVal(twips)); };
  const double w = SafeVal(P[PD::ViewerWidth]), h = SafeVal(P[PD::ViewerHeight]);
  // Width and height count only as a pair: a stored width of 9000 with a height of 0 gives the
  // design size for both.
  const bool stored = w != 0 && h != 0;
  resize(TwipsToPx(this, stored ? w : kViewerDesignWidth),
         TwipsToPx(this, stored ? h : kViewerDesignHeight));
  MoveToStoredPlace(this, QPoint(px(P[PD::ViewerLeft]), px(P[PD::ViewerTop])));
  // Only the maximised state is restored; a window closed while minimised (1) opens at normal
  // size.
  if (static_cast<int>(SafeVal(P[PD::ViewerWindowState])) == 2) setWindowState(Qt::WindowMaximized);
  mnuDiagnostic->setChecked(P[PD::DecryptDiagnosticMode] == "True");
  lstMail->setColumnCount(8);
  lstMail->setHeaderLabels(
      {"      Subject", "Sender", "Sent", "Recd", "K", "Priority-D", "Priority-R", "Priority-S"});
  // Column widths are stored in pixels, while the window's place and size are in twips. A stored
  // 180 gives 180 pixels; 0 or less falls back to 100 twips.
  for (int i = 0; i < 5; ++i) {
    const double stored = SafeVal(P[PD::ViewerColumnWidthFirst + static_cast<std::size_t>(i)]);
    lstMail->setColumnWidth(i, stored > 0 ? static_cast<int>(stored) : TwipsToPx(this, 100));
  }
  // The last three columns stay hidden, yet FillList still writes their cells.
  for (int i = 5; i < 8; ++i) lstMail->setColumnHidden(i, true);
  sortKey = static_cast<int>(SafeVal(P[PD::ViewerSortColumn]));
  // A stored key that belongs to no column becomes 0, and an order other than 1 counts as
  // ascending.
  if (ColumnOfSortKey(sortKey) == 0) sortKey = 0;
  sortOrder = SafeVal(P[PD::ViewerSortOrder]) == 1 ? 1 : 0;
  view = StoredViewChoice();
  ApplyViewerFonts("");
  // Opening the viewer counts as seeing the new messages. The first status text is cleared only
  // when it is the new-messages notice; other text stays.
  if (s.NewMessageCount != 0) {
    s.NewMessageCount = 0;
    if (s.StatusText.find(Lang(LangId::NewMessages)) != std::string::npos) s.StatusText.clear();
    SetStatus(s.StatusText, s.StatusText2);
  }
  // Keeps a timer tick from starting an inbox command while the first folder is loading.
  busy_ = true;
  viewer.DefaultInbox();
  busy_ = false;
  Sync();
}

void frmViewer::Unload() {
  auto& s = St();
  // Cleared first, so that the destructor skips a second run and a late InboxTick returns at once.
  s.ViewerLoaded = false;
  // Only this window's own timer is withdrawn.
  if (s.mailstore.tmrUpdate == &tmrUpdate) s.mailstore.tmrUpdate = nullptr;
  viewer.SaveShownIndex();
  auto& P = s.PData;
  for (int i = 0; i < 5; ++i)
    P[PD::ViewerColumnWidthFirst + static_cast<std::size_t>(i)] =
        std::to_string(lstMail->columnWidth(i));
  P[PD::ViewerSortColumn] = std::to_string(sortKey);
  P[PD::ViewerSortOrder] = std::to_string(sortOrder);
  const QRect normal = (isMaximized() || isMinimized()) ? normalGeometry() : geometry();
  // A maximised or minimised window leaves the stored place and size alone, so the last normal
  // ones survive. The place is that of the frame, the size that of the inside, which is what
  // resize in Load sets.
  if (!isMaximized() && !isMinimized()) {
    P[PD::ViewerLeft] = std::to_string(PxToTwips(this, frameGeometry().x()));
    P[PD::ViewerTop] = std::to_string(PxToTwips(this, frameGeometry().y()));
  }
  if (normal.isValid() && !isMinimized() && !isMaximized()) {
    P[PD::ViewerWidth] = std::to_string(PxToTwips(this, normal.width()));
    P[PD::ViewerHeight] = std::to_string(PxToTwips(this, normal.height()));
  }
  P[PD::ViewerWindowState] = isMaximized() ? "2" : isMinimized() ? "1" : "0";
}

// The settings are read from the controls here, while the window is still whole.
void frmViewer::closeEvent(QCloseEvent* event) {
  if (St().ViewerLoaded) Unload();
  QMainWindow::closeEvent(event);
}

// Runs for an empty name or "Fonts" and ignores any other. The text pane takes its font from the
// Books cells, the lists and the reply box theirs from the global font step.
void frmViewer::ApplyViewerFonts(const std::string& which) {
  if (!which.empty() && which != "Fonts") return;
  const auto& books = St().Cnf[CnfSec::Books];
  QFont pane = rtbView->font();
  // An empty family or a size of 0 keeps what the pane has, but bold is set either way, so any
  // value other than "True" turns it off.
  if (!books[CnfBooks::TextFontName].empty()) pane.setFamily(Q(books[CnfBooks::TextFontName]));
  if (const double size = SafeVal(books[CnfBooks::TextFontSize]); size > 0)
    pane.setPointSizeF(size);
  pane.setBold(books[CnfBooks::TextFontBold] == "True");
  rtbView->setFont(pane);
  // The step is cut to a whole number and added to 8: a step of 2 gives 10 points, 1.9 gives 9. A
  // step of -8 or lower leaves the sizes unchanged.
  const double s = static_cast<double>(
                       static_cast<long>(SafeVal(St().Cnf[CnfSec::Global][CnfGlobal::FontStep]))) +
                   8;
  for (QWidget* w : {static_cast<QWidget*>(lstMail), static_cast<QWidget*>(lstAttach),
                     static_cast<QWidget*>(trvFolder)}) {
    QFont f = w->font();
    if (s > 0) f.setPointSizeF(s);
    f.setBold(true);
    w->setFont(f);
  }
  QFont f = cboReply->font();
  if (s > 0) f.setPointSizeF(s);
  cboReply->setFont(f);
}

}  // namespace zvl
