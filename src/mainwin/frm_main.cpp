#include "mainwin/frm_main.h"

#include <algorithm>

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QSplitter>
#include <QStatusBar>
#include <QStorageInfo>
#include <QTabWidget>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/frm_about.h"
#include "core/main_window.h"
#include "core/qt_window_edge.h"
#include "core/shutdown.h"
#include "core/state.h"
#include "core/window_menus.h"

namespace zvl {

namespace {

// The eight icon states: a colour for what runs, a small flag while new messages wait.
QIcon StateIcon(const std::string& state) {
  QColor colour(40, 90, 160);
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
  if (state.size() > 4 && state.substr(state.size() - 4) == "Flag") {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(250, 220, 0));
    p.drawRect(20, 0, 12, 9);
  }
  return QIcon(pm);
}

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

frmMain::frmMain(MainWindowModel& model, QWidget* parent) : QMainWindow(parent), model_(model) {
  setObjectName("frmMain");
  tabMain = new QTabWidget(this);
  tabMain->setObjectName("tabMain");
  tabMain->addTab(BuildExplorerPanel(), tr("Explorer"));
  tabMain->addTab(BuildQueuePanel(), tr("Queue"));
  txtLog = new QPlainTextEdit;
  txtLog->setObjectName("txtLog");
  txtLog->setReadOnly(true);
  tabMain->addTab(txtLog, tr("Log"));
  setCentralWidget(tabMain);
  connect(tabMain, &QTabWidget::currentChanged, this, [this](int i) { model_.selectedTab = i; });

  barStat = new QLabel;
  barStat->setObjectName("barStat");
  PictureError = new QLabel;
  PictureError->setObjectName("PictureError");
  PictureError->setPixmap(ErrorPicture());
  PictureError->installEventFilter(this);
  statusBar()->addWidget(PictureError);
  statusBar()->addWidget(barStat, 1);
  BuildMenus();
  resize(800, 560);
  model_.OnChanged = [this] { SyncFromModel(); };
  SyncFromModel();
}

frmMain::~frmMain() { model_.OnChanged = nullptr; }

QWidget* frmMain::BuildExplorerPanel() {
  auto* panel = new QWidget;
  panel->setObjectName("fraMain0");
  auto* top = new QHBoxLayout;
  cboRecent = new QComboBox;
  cboRecent->setObjectName("cboRecent");
  cboRecent->setEditable(true);
  drvExplore = new QComboBox;
  drvExplore->setObjectName("drvExplore");
  for (const auto& volume : QStorageInfo::mountedVolumes())
    if (volume.isValid() && volume.isReady()) drvExplore->addItem(volume.rootPath());
  top->addWidget(cboRecent, 3);
  top->addWidget(drvExplore, 1);

  folders_ = new QFileSystemModel(this);
  folders_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
  trvFolder = new QTreeView;
  trvFolder->setObjectName("trvFolder");
  trvFolder->setModel(folders_);
  for (int c = 1; c < 4; ++c) trvFolder->hideColumn(c);
  trvFolder->header()->hide();

  auto* lists = new QSplitter(Qt::Vertical);
  for (int k = 0; k < 2; ++k) {
    auto* box = new QWidget;
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    cboPattern[k] = new QComboBox;
    cboPattern[k]->setObjectName(QString("cboPattern%1").arg(k));
    cboPattern[k]->setEditable(true);
    files_[k] = new QFileSystemModel(this);
    files_[k]->setFilter(QDir::Files);
    files_[k]->setNameFilterDisables(false);
    filExplore[k] = new QListView;
    filExplore[k]->setObjectName(QString("filExplore%1").arg(k));
    filExplore[k]->setModel(files_[k]);
    v->addWidget(cboPattern[k]);
    v->addWidget(filExplore[k]);
    lists->addWidget(box);
    connect(cboPattern[k], &QComboBox::textActivated, this, [this, k](const QString& text) {
      model_.cboPatternText[k] = U(text);
      ClickPattern(k);
    });
    // What the user types stays in the model: a refresh puts it back and the exit stores it.
    connect(cboPattern[k], &QComboBox::editTextChanged, this, [this, k](const QString& text) {
      if (!syncing_) model_.cboPatternText[k] = U(text);
    });
  }
  connect(trvFolder, &QTreeView::clicked, this, [this](const QModelIndex& index) {
    for (auto* m : files_) m->setRootPath(folders_->filePath(index));
    for (int k = 0; k < 2; ++k) filExplore[k]->setRootIndex(files_[k]->index(folders_->filePath(index)));
  });
  auto* split = new QSplitter;
  split->addWidget(trvFolder);
  split->addWidget(lists);
  auto* layout = new QVBoxLayout(panel);
  layout->addLayout(top);
  layout->addWidget(split, 1);
  return panel;
}

QWidget* frmMain::BuildQueuePanel() {
  auto* panel = new QWidget;
  panel->setObjectName("fraMain1");
  lstQ = new QTreeWidget;
  lstQ->setObjectName("lstQ");
  lstQ->setRootIsDecorated(false);
  auto* options = new QHBoxLayout;
  chkSend = new QCheckBox(tr("&Send"));
  chkSend->setObjectName("chkSend");
  chkRLatent = new QCheckBox(tr("Add random latency:"));
  chkRLatent->setObjectName("chkRLatent");
  chkROrder = new QCheckBox(tr("Send in random order"));
  chkROrder->setObjectName("chkROrder");
  options->addWidget(chkSend);
  options->addWidget(chkRLatent);
  for (int k = 0; k < 2; ++k) {
    txtRLatent[k] = new QLineEdit;
    txtRLatent[k]->setObjectName(QString("txtRLatent%1").arg(k));
    txtRLatent[k]->setMaximumWidth(60);
    options->addWidget(txtRLatent[k]);
    connect(txtRLatent[k], &QLineEdit::textEdited, this,
            [this, k](const QString& t) { model_.txtRLatent[k] = U(t); });
  }
  options->addWidget(chkROrder);
  options->addStretch(1);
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
  connect(lstQ->header(), &QHeaderView::sectionResized, this, [this](int c, int, int w) {
    if (!syncing_ && c >= 0 && c < static_cast<int>(model_.lstQColumns.size()))
      model_.lstQColumns[static_cast<std::size_t>(c)].width = w;
  });
  auto* layout = new QVBoxLayout(panel);
  layout->addWidget(lstQ, 1);
  layout->addLayout(options);
  return panel;
}

void frmMain::BuildMenus() {
  auto* file = menuBar()->addMenu(tr("&File"));
  mnuSelectSendTo = file->addMenu(tr("Send &To"));
  mnuSelectSendTo->menuAction()->setVisible(false);
  file->addSeparator();
  mnuExit = file->addAction(tr("E&xit"), this, [this] { close(); });
  auto* options = menuBar()->addMenu(tr("&Options"));
  auto* popups = options->addMenu(tr("&Pop-Ups"));
  const char* popUpNames[6] = {"Queue", "Stats Refresh", "Retrieval", "News", "General",
                               "Capability Update"};
  for (int i = 0; i < 6; ++i) {
    mnuPopUp[i] = popups->addAction(popUpNames[i], this, [i] { ClickPopUpMenu(i); });
    mnuPopUp[i]->setCheckable(true);
  }
  auto* dial = options->addMenu(tr("&Dial-Up"));
  const char* dialNames[3] = {"&Verify Connection", "Dial When &Needed", "Hang &Up Automatically"};
  for (int i = 0; i < 3; ++i) {
    mnuDialOpt[i] = dial->addAction(dialNames[i]);
    mnuDialOpt[i]->setCheckable(true);
  }
  auto* show = options->addMenu(tr("&Explorer"));
  const char* showNames[3] = {"&Double List", "&Wide List", "Files on &Right"};
  for (int i = 0; i < 3; ++i) {
    mnuExSHow[i] = show->addAction(showNames[i]);
    mnuExSHow[i]->setCheckable(true);
  }
  mnuPrevDumm = options->addAction(tr("Previe&w Dummies"));
  mnuPrevDumm->setCheckable(true);
  mnuSuspendAuto = options->addAction(tr("Disable A&uto Functions"));
  mnuSuspendAuto->setCheckable(true);
  BuildShellMenus();
}

// The Window, Configuration and Help menus and the function keys every window shares.
void frmMain::BuildShellMenus() {
  auto* window = menuBar()->addMenu(tr("&Window"));
  const char* windowNames[5] = {"E&xplore", "&Queue", "&Log", "&View Mail", "&Stats Browser"};
  for (int i = 0; i < 5; ++i) window->addAction(windowNames[i], this, [i] { SwitchToWindow(i); });
  auto* config = menuBar()->addMenu(tr("&Configuration"));
  const auto& configNames = ConfigMenuCaptions();
  for (int i = 0; i < static_cast<int>(configNames.size()); ++i) {
    if (configNames[static_cast<std::size_t>(i)] == "-")
      config->addSeparator();
    else
      config->addAction(Q(configNames[static_cast<std::size_t>(i)]), this, [i] { ShowConfigDialog(i, 0); });
  }
  // F1 and the manual open at the part for the tab on top.
  auto help = [this](int which) {
    static const char* const kAnchors[3] = {"#Explore", "#Queue", "#Log"};
    ShowHelp(which, kAnchors[std::clamp(tabMain->currentIndex(), 0, 2)], "");
  };
  auto* helpMenu = menuBar()->addMenu(tr("&Help"));
  const auto& helpNames = HelpMenuCaptions();
  for (int i = 0; i < static_cast<int>(helpNames.size()); ++i) {
    const std::string& name = helpNames[static_cast<std::size_t>(i)];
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
  // Plain function keys only: with Shift, Ctrl or Alt held the window keeps them.
  new QShortcut(QKeySequence(Qt::Key_F1), this, [help] { help(0); });
  for (int key : {Qt::Key_F2, Qt::Key_F3, Qt::Key_F4, Qt::Key_F5, Qt::Key_F6, Qt::Key_F8}) {
    new QShortcut(QKeySequence(key), this, [key] { HandleWindowFunctionKey(key, 0); });
  }
}

void frmMain::SyncFromModel() {
  syncing_ = true;
  setWindowTitle(Q(model_.caption));
  SyncQueue();
  SyncExplorer();
  SyncMenus();
  SyncLogAndStatus();
  if (tabMain->currentIndex() != model_.selectedTab) tabMain->setCurrentIndex(model_.selectedTab);
  syncing_ = false;
}

void frmMain::SyncQueue() {
  const auto& cols = model_.lstQColumns;
  if (lstQ->columnCount() != static_cast<int>(cols.size()) && !cols.empty())
    lstQ->setColumnCount(static_cast<int>(cols.size()));
  QStringList headers;
  for (const auto& c : cols) headers << Q(c.text);
  if (!cols.empty()) lstQ->setHeaderLabels(headers);
  for (std::size_t c = 0; c < cols.size(); ++c) {
    lstQ->setColumnHidden(static_cast<int>(c), cols[c].width == 0);
    if (cols[c].width > 0) lstQ->setColumnWidth(static_cast<int>(c), cols[c].width);
  }
  chkSend->setChecked(model_.chkSend == 1);
  chkSend->setEnabled(St().pgp.SendSwitchEnabled);  // off while no profile can send
  chkRLatent->setChecked(model_.chkRLatent == 1);
  chkROrder->setChecked(model_.chkROrder == 1);
  for (int k = 0; k < 2; ++k) {
    if (txtRLatent[k]->text() != Q(model_.txtRLatent[k])) txtRLatent[k]->setText(Q(model_.txtRLatent[k]));
    txtRLatent[k]->setEnabled(model_.txtRLatentEnabled[k]);
  }
  const std::string& queueTag = model_.tabTags[1];
  tabMain->setTabText(1, queueTag.empty() ? tr("Queue") : Q(queueTag).remove('&'));
}

void frmMain::SyncExplorer() {
  for (int k = 0; k < 2; ++k) {
    QStringList items;
    for (const auto& e : model_.cboPatternList[k]) items << Q(e);
    QStringList have;
    for (int i = 0; i < cboPattern[k]->count(); ++i) have << cboPattern[k]->itemText(i);
    if (have != items) {
      cboPattern[k]->clear();
      cboPattern[k]->addItems(items);
    }
    cboPattern[k]->setCurrentText(Q(model_.cboPatternText[k]));
    QStringList filters;
    for (const auto& p : Q(model_.filExplorePattern[k]).split(';', Qt::SkipEmptyParts))
      filters << p.trimmed();
    files_[k]->setNameFilters(filters);
  }
  QStringList recent;
  for (const auto& r : model_.cboRecentList) recent << Q(r);
  QStringList shown;
  for (int i = 0; i < cboRecent->count(); ++i) shown << cboRecent->itemText(i);
  if (shown != recent) {
    // Refilling the list keeps what the user is typing in the address line.
    const bool typing = cboRecent->lineEdit()->isModified();
    const QString typed = cboRecent->currentText();
    cboRecent->clear();
    cboRecent->addItems(recent);
    if (typing) {
      cboRecent->setCurrentText(typed);
      cboRecent->lineEdit()->setModified(true);
    }
  }
  const QString root = Q(model_.trvFolderTag);
  if (!root.isEmpty() && folders_->rootPath() != root) {
    folders_->setRootPath(root);
    trvFolder->setRootIndex(folders_->index(root));
    for (int k = 0; k < 2; ++k) {
      files_[k]->setRootPath(root);
      filExplore[k]->setRootIndex(files_[k]->index(root));
    }
  }
  QFont f = font();
  f.setPointSize(model_.fontSize);
  for (QWidget* w : std::initializer_list<QWidget*>{filExplore[0], filExplore[1], cboPattern[0],
                                                   cboPattern[1], drvExplore, cboRecent, txtLog,
                                                   lstQ})
    w->setFont(f);
}

void frmMain::SyncMenus() {
  for (int i = 0; i < 6; ++i) mnuPopUp[i]->setChecked(model_.mnuPopUp[i]);
  for (int i = 0; i < 3; ++i) mnuDialOpt[i]->setChecked(model_.mnuDialOpt[i]);
  for (int i = 0; i < 3; ++i) mnuExSHow[i]->setChecked(model_.mnuExSHow[i]);
  mnuPrevDumm->setChecked(model_.mnuPrevDumm);
  mnuSuspendAuto->setChecked(model_.mnuSuspendAuto);
  mnuSelectSendTo->clear();
  for (const auto& item : model_.mnuSendTo) {
    auto* a = mnuSelectSendTo->addAction(Q(item.caption));
    a->setData(Q(item.path));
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
  setWindowIcon(StateIcon(model_.icon));
}

void frmMain::ApplyPlacement() {
  // A position that is on no screen now is brought back onto the primary screen.
  QRect want(TwipsToPx(this, model_.Left), TwipsToPx(this, model_.Top),
             model_.Width > 0 ? TwipsToPx(this, model_.Width) : width(),
             model_.Height > 0 ? TwipsToPx(this, model_.Height) : height());
  bool visible = false;
  for (QScreen* s : QGuiApplication::screens())
    if (s->availableGeometry().intersects(want)) visible = true;
  if (!visible && QGuiApplication::primaryScreen())
    want.moveTopLeft(QGuiApplication::primaryScreen()->availableGeometry().topLeft());
  resize(want.size());
  move(want.topLeft());
  placed_ = true;
}

void frmMain::ShowPlaced() {
  ApplyPlacement();
  if (model_.WindowState == 2)
    showMaximized();
  else
    show();
}

void frmMain::StorePlacement() {
  if (!placed_ || windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)) return;
  model_.Left = PxToTwips(this, x());
  model_.Top = PxToTwips(this, y());
  model_.Width = PxToTwips(this, width());
  model_.Height = PxToTwips(this, height());
}

void frmMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (activated_) return;
  activated_ = true;
  if (OnFirstActivation) OnFirstActivation();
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
  model_.WindowState = (s & Qt::WindowMinimized) ? 1 : (s & Qt::WindowMaximized) ? 2 : 0;
}

bool frmMain::eventFilter(QObject* watched, QEvent* event) {
  if (watched == PictureError && event->type() == QEvent::MouseButtonPress) {
    auto* me = static_cast<QMouseEvent*>(event);
    if (me->button() == Qt::RightButton)
      RightClickPictureError();
    else
      ClickPictureError();
    return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

void frmMain::closeEvent(QCloseEvent* event) {
  if (!QueryUnloadMain() || !UnloadMain()) {
    event->ignore();
    return;
  }
  event->accept();
  // The program ends with its main window, whatever other windows are still open.
  QCoreApplication::quit();
}

}  // namespace zvl
