/*
 * Builds the nym book window and wires it to its model. The constructor makes the tabs, the bottom
 * row and the menus, connects their signals, fits the minimum size to the finished layout, then
 * places the window, loads the model and enters the window in its slot. Where the controls must
 * follow a model call, the menu action runs it inside Edit, which ends in Sync. The builders have
 * to run before the Connect functions, which use the widget pointers they set. Positions in the
 * control arrays are passed on to the model, so the caption order must match the model's
 * numbering.
 */
#include "nym/frm_nbook.h"

#include <algorithm>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "core/language.h"
#include "core/qt_window_edge.h"
#include "core/qt_window_menu.h"
#include "core/qt_window_place.h"
#include "core/state.h"
#include "core/window_menus.h"

namespace zvl {

namespace {

// A twip is 1/1440 inch, so at 96 dots per inch 15 twips make a pixel: 4152 is about 277 pixels
// and 5304 about 354.
constexpr int kMinWidthTwips = 4152;
constexpr int kMinHeightTwips = 5304;
constexpr int kHopRowsShown = 4;  // the hop list never shrinks below this many rows

// Returns the pointer it was given with its own type kept, so a widget can be made, named and
// assigned in one expression. The name is copied, so a temporary string's c_str() may be passed.
template <typename W>
W* Named(W* w, const char* name) {
  w->setObjectName(name);
  return w;
}

// NoInsert keeps Enter from adding the typed text to the list, which an editable box would do by
// default. An editable box has a line edit; with `editable` false lineEdit() is null, so code that
// connects to it needs the default.
QComboBox* Combo(const char* name, bool editable = true) {
  auto* c = Named(new QComboBox, name);
  c->setEditable(editable);
  c->setInsertPolicy(QComboBox::NoInsert);
  return c;
}

// The position of a caption is the number that ConnectAccount hands to ChkNymCommClick, so moving
// a caption alone would put it on another setting's box.
const char* const kNymCommCaptions[7] = {
    "Acksend   [Request acknowledgements that outgoing messages have been mailed]",
    "Signsend   [Auto-sign outgoing messages with nym-server key]",
    "Cryptrecv   [Encrypt all incoming messages with my public key]",
    "Fixedsize   [Pad all messages to 10K and break large messages into 10K pieces]",
    "Fingerkey   [Display my public key when my nym account is fingered]",
    "Nobcc   [Do not accept messages which do not contain my address in the To header]",
    "Disable   [Temporarily disable this account  (Uncheck to re-enable after an auto-disable)]"};

}  // namespace

frmNBook::frmNBook(int slot, QWidget* parent) : QMainWindow(parent), model(St().timers, slot) {
  // The model calls back through this pointer, so it is set before the model is loaded; the
  // destructor takes it away again.
  model.host = this;
  setObjectName("frmNBook");
  setWindowTitle(Q(model.caption));
  auto* central = new QWidget(this);
  // The window's own minimum below rules; the controls do not push it wider.
  central->setMinimumSize(1, 1);
  setCentralWidget(central);
  auto* v = new QVBoxLayout(central);
  v->setContentsMargins(4, 4, 4, 4);
  tabNym = Named(new QTabWidget, "tabNym");
  tabNym->addTab(BuildAccountTab(), "&Account");
  tabNym->addTab(BuildReplyBlocksTab(), Q(Lang(LangId::ReplyBlocksTab)));
  txtNotes = Named(new QPlainTextEdit, "txtNotes");
  txtLog = Named(new QPlainTextEdit, "txtLog");
  tabNym->addTab(txtNotes, "&Notes");
  tabNym->addTab(txtLog, "&Log");
  v->addWidget(tabNym, 1);
  auto* bottom = new QHBoxLayout;
  lblStat = Named(new QLabel, "lblStat");
  lblStat->setFrameShape(QFrame::StyledPanel);
  ProgressBar1 = Named(new QProgressBar, "ProgressBar1");
  ProgressBar1->setRange(0, 25);
  ProgressBar1->hide();
  chkQue[0] = Named(new QPushButton("&Create"), "chkQue0");
  chkQue[1] = Named(new QPushButton("Prev&iew"), "chkQue1");
  bottom->addWidget(lblStat, 1);
  bottom->addWidget(ProgressBar1);
  for (int i = 0; i < 2; ++i) {
    chkQue[i]->setCheckable(true);
    bottom->addWidget(chkQue[i]);
    // clicked comes from the user and not from setChecked, so showing the model's state does not
    // start this again; `on` is the state after the click. RunNested keeps the window alive should
    // it be closed while the call is waiting.
    connect(chkQue[i], &QPushButton::clicked, this, [this, i](bool on) {
      RunNested([&] {
        ChkQueClick(model, i, on);
        Sync();
      });
    });
  }
  v->addLayout(bottom);
  // The menus must exist before the minimum height is worked out below, because the menu bar's
  // height goes into it.
  BuildMenus();
  ConnectAccount();
  ConnectReplyBlocks();
  ConnectDirectiveEditor();
  // The window is never lower than its tallest tab needs (the hop list with its rows), so the
  // layout never squeezes the list or lets controls overlap; its width stays free.
  const int needed = v->minimumSize().height();
  // The layout's minimum already includes its margins and the tallest page, so the central widget
  // can take it as it is.
  central->setMinimumSize(1, needed);
  // The menu bar lies outside the central widget and is added on top. With a needed height of 400
  // and a menu bar of 22, 422 beats the 354 pixels of the constant at 96 dots per inch; a low
  // layout leaves the constant in force.
  setMinimumSize(
      TwipsToPx(this, kMinWidthTwips),
      std::max(TwipsToPx(this, kMinHeightTwips), needed + menuBar()->sizeHint().height()));
  // Comes after the minimum size, which then also bounds a stored size that is too small.
  PlaceFromCells();
  model.Load();
  RegisterSlot();
  // The key preview and the pool's mouse samples: every move over the window counts.
  setMouseTracking(true);
  // Children do not inherit mouse tracking, and findChildren sees just the widgets that exist by
  // now, so this has to follow the builders. Text boxes and lists get their moves on an inner
  // viewport, which the recursive search reaches too.
  for (QWidget* w : findChildren<QWidget*>()) w->setMouseTracking(true);
  // The filter sits on the application, so it sees events of other windows as well; eventFilter
  // sorts those out.
  qApp->installEventFilter(this);
  Sync();
}

// The model is a member and outlives this body, so its host pointer is cleared before the window
// is torn down around it.
frmNBook::~frmNBook() {
  qApp->removeEventFilter(this);
  model.host = nullptr;
}

// Turns the placement that closeEvent stored in twips back into pixels. Without a stored size the
// window gets 9000 by 7600 twips, 600 by about 507 pixels at 96 dots per inch; the position is
// used in both cases.
void frmNBook::PlaceFromCells() {
  const NymPlacement p = ReadNymPlacement();
  if (p.sized)
    resize(TwipsToPx(this, p.width), TwipsToPx(this, p.height));
  else
    resize(TwipsToPx(this, 9000), TwipsToPx(this, 7600));
  MoveToStoredPlace(this, QPoint(TwipsToPx(this, p.left), TwipsToPx(this, p.top)));
  // 2 is closeEvent's number for maximized. A window closed while minimized was stored as 1 and
  // opens at normal size.
  if (p.state == 2) setWindowState(Qt::WindowMaximized);
}

// Widgets are made without a parent here and in the other builders; the layouts and the tab widget
// give them one, which then owns them.
QWidget* frmNBook::BuildAccountTab() {
  auto* page = Named(new QWidget, "fraNym0");
  auto* g = new QGridLayout(page);
  cboNym = Combo("cboNym");
  cboUserID = Combo("cboUserID");
  cmdFindKey = Named(new QPushButton("*"), "cmdFindKey");
  cmdFindKey->setFixedWidth(28);
  txtName = Named(new QLineEdit, "txtName");
  txtName->setMaxLength(256);
  g->addWidget(new QLabel("Nym address:"), 0, 0);
  g->addWidget(cboNym, 0, 1, 1, 2);
  g->addWidget(new QLabel("Key:"), 1, 0);
  g->addWidget(cboUserID, 1, 1);
  g->addWidget(cmdFindKey, 1, 2);
  g->addWidget(new QLabel("Name:"), 2, 0);
  g->addWidget(txtName, 2, 1, 1, 2);
  auto* actions = new QHBoxLayout;
  const char* captions[3] = {"Create New Account", "Delete Account", "Change Account Key"};
  for (int i = 0; i < 3; ++i) {
    // The number in the name is the array index, which ChkAccountClick receives as well.
    chkAccount[i] = Named(new QCheckBox(captions[i]), ("chkAccount" + std::to_string(i)).c_str());
    actions->addWidget(chkAccount[i]);
  }
  g->addLayout(actions, 3, 0, 1, 3);
  auto* comm = new QVBoxLayout;
  for (int i = 0; i < 7; ++i) {
    chkNymComm[i] =
        Named(new QCheckBox(kNymCommCaptions[i]), ("chkNymComm" + std::to_string(i)).c_str());
    comm->addWidget(chkNymComm[i]);
  }
  g->addLayout(comm, 4, 0, 1, 3);
  lblNymComm = new QLabel("Other commands:");
  txtNymComm = Named(new QLineEdit, "txtNymComm");
  txtNymComm->setMaxLength(1024);
  g->addWidget(lblNymComm, 5, 0);
  g->addWidget(txtNymComm, 5, 1, 1, 2);
  // Row 6 is empty and takes the spare height, so the rows above stay together at the top.
  g->setRowStretch(6, 1);
  g->setColumnStretch(1, 1);
  return page;
}

QWidget* frmNBook::BuildReplyBlocksTab() {
  auto* page = Named(new QWidget, "fraNym1");
  auto* v = new QVBoxLayout(page);
  auto* top = new QHBoxLayout;
  chkUpRB = Named(new QCheckBox("Update Reply-Blocks"), "chkUpRB");
  lblMaxDate = new QLabel("Max-Date:");
  cboMaxDate = Combo("cboMaxDate");
  lblLastDate = Named(new QLabel, "lblLastDate");
  top->addWidget(chkUpRB);
  top->addStretch(1);
  top->addWidget(lblMaxDate);
  top->addWidget(cboMaxDate);
  top->addWidget(lblLastDate);
  v->addLayout(top);
  // A bare tab bar without pages: one set of controls serves all the reply blocks, and changing
  // tabs makes the model swap their contents.
  tabRB = Named(new QTabBar, "tabRB");
  tabRB->setExpanding(false);
  tabRB->setUsesScrollButtons(true);
  tabRB->setDrawBase(false);
  // Blocks count from 1 and tabs from 0, so block 1 sits at index 0; the tab handler adds the 1
  // back.
  for (int b = 1; b < kNymBlocks; ++b) tabRB->addTab(QString::number(b));
  v->addWidget(tabRB);
  auto* blockLine = new QHBoxLayout;
  lblBlock = Named(new QLabel, "lblBlock");
  chkActive = Named(new QCheckBox("Active"), "chkActive");
  blockLine->addWidget(lblBlock);
  blockLine->addWidget(chkActive);
  blockLine->addStretch(1);
  v->addLayout(blockLine);
  fraRB = Named(new QWidget, "fraRB");
  auto* h = new QHBoxLayout(fraRB);
  h->setContentsMargins(0, 0, 0, 0);
  h->addWidget(BuildHopControls(), 1);
  h->addWidget(BuildDirectiveEditor(), 1);
  v->addWidget(fraRB, 3);
  v->addWidget(BuildFinalControls(), 2);
  return page;
}

QWidget* frmNBook::BuildHopControls() {
  auto* box = new QWidget;
  auto* g = new QGridLayout(box);
  g->setContentsMargins(0, 0, 0, 0);
  lstRemailers = Named(new QListWidget, "lstRemailers");
  // With this policy a right click arrives as customContextMenuRequested, which ConnectReplyBlocks
  // answers with mnuChain.
  lstRemailers->setContextMenuPolicy(Qt::CustomContextMenu);
  // Two pixels of air per row and the frame on both sides: a font 16 pixels high and a frame of 1
  // give 4 * 18 + 2 = 74. This minimum passes up through the layouts into the window's own minimum
  // height.
  lstRemailers->setMinimumHeight(kHopRowsShown * (lstRemailers->fontMetrics().height() + 2) +
                                 2 * lstRemailers->frameWidth());
  cboRemailer = Combo("cboRemailer");
  const char* buttons[3] = {"&Add", "Remo&ve", "C&lear"};
  auto* row = new QHBoxLayout;
  cboRemailer->setMinimumWidth(120);
  row->addWidget(cboRemailer, 2);
  for (int i = 0; i < 3; ++i) {
    cmdRemailer[i] =
        Named(new QPushButton(buttons[i]), ("cmdRemailer" + std::to_string(i)).c_str());
    row->addWidget(cmdRemailer[i]);
  }
  g->addWidget(new QLabel("Remailers:"), 0, 0, 1, 4);
  g->addWidget(lstRemailers, 1, 0, 1, 4);
  g->addLayout(row, 2, 0, 1, 4);
  lblLatent = new QLabel("Latency:");
  cboLatent = Combo("cboLatent");
  lblEncryptKey = Named(new QLabel("Encrypt-Key:"), "lblEncryptKey");
  txtPass = Named(new QLineEdit, "txtPass");
  txtPass->setMaxLength(1024);
  cmdRandom = Named(new QPushButton("R"), "cmdRandom");
  cmdRandom->setFixedWidth(28);
  lblInflate = new QLabel("Inflate:");
  cboInflate = Combo("cboInflate");
  lblRandHop = new QLabel("Rand-Hop:");
  cboRandHop = Combo("cboRandHop");
  g->addWidget(lblLatent, 3, 0);
  g->addWidget(cboLatent, 3, 1);
  g->addWidget(lblInflate, 3, 2);
  g->addWidget(cboInflate, 3, 3);
  g->addWidget(lblEncryptKey, 4, 0);
  auto* pass = new QHBoxLayout;
  pass->addWidget(txtPass, 1);
  pass->addWidget(cmdRandom);
  g->addLayout(pass, 4, 1, 1, 3);
  g->addWidget(lblRandHop, 5, 0);
  g->addWidget(cboRandHop, 5, 1);
  auto* to = new QHBoxLayout;
  const char* toCaptions[3] = {"Remix-To", "Encrypt-To", "Anon-To"};
  // As with the other numbered boxes, i goes to the model, here to ChkToClick.
  for (int i = 0; i < 3; ++i) {
    chkTo[i] = Named(new QCheckBox(toCaptions[i]), ("chkTo" + std::to_string(i)).c_str());
    to->addWidget(chkTo[i]);
  }
  g->addLayout(to, 6, 0, 1, 4);
  g->setColumnStretch(1, 1);
  g->setColumnStretch(3, 1);
  return box;
}

QWidget* frmNBook::BuildFinalControls() {
  auto* box = new QWidget;
  auto* g = new QGridLayout(box);
  g->setContentsMargins(0, 0, 0, 0);
  // The one box without free text; its changes are therefore followed through currentTextChanged.
  cboToHead = Combo("cboToHead", false);
  cboTo = Combo("cboTo");
  txtXHeaders = Named(new QPlainTextEdit, "txtXHeaders");
  g->addWidget(new QLabel("Final:"), 0, 0);
  g->addWidget(cboToHead, 0, 1);
  g->addWidget(cboTo, 0, 2, 1, 5);
  g->addWidget(txtXHeaders, 1, 0, 1, 7);
  lblMaxSize = new QLabel("Max-Size:");
  cboMaxSize = Combo("cboMaxSize");
  lblMaxCount = new QLabel("Max-Count:");
  cboMaxCount = Combo("cboMaxCount");
  lblProb = new QLabel("Prob:");
  txtProb = Named(new QLineEdit, "txtProb");
  txtProb->setMaxLength(10);
  lblFolder = new QLabel("Decrypt To:");
  cboFolder = Combo("cboFolder");
  // Two radio buttons under the same parent exclude each other, so it is enough to listen to the
  // File button: when it goes off, Folder is chosen.
  optDecrypt[0] = Named(new QRadioButton("Folder"), "optDecrypt0");
  optDecrypt[1] = Named(new QRadioButton("File"), "optDecrypt1");
  cboMaxSize->setMinimumWidth(80);
  cboMaxCount->setMinimumWidth(80);
  auto* limits = new QHBoxLayout;
  // The element type is spelled out because labels, boxes and line edits have no common type the
  // compiler could deduce.
  for (QWidget* w : std::initializer_list<QWidget*>{lblMaxSize, cboMaxSize, lblMaxCount,
                                                    cboMaxCount, lblProb, txtProb})
    limits->addWidget(w);
  limits->addStretch(1);
  g->addLayout(limits, 2, 0, 1, 7);
  auto* decrypt = new QHBoxLayout;
  decrypt->addWidget(lblFolder);
  decrypt->addWidget(cboFolder, 1);
  decrypt->addWidget(optDecrypt[0]);
  decrypt->addWidget(optDecrypt[1]);
  g->addLayout(decrypt, 3, 0, 1, 7);
  g->setColumnStretch(2, 1);
  return box;
}

QGroupBox* frmNBook::BuildDirectiveEditor() {
  fraRemEdit = Named(new QGroupBox("[ - ]"), "fraRemEdit");
  auto* g = new QGridLayout(fraRemEdit);
  txtRemEdit = Named(new QLineEdit, "txtRemEdit");
  txtRemEdit->setReadOnly(true);
  txtCaps = Named(new QPlainTextEdit, "txtCaps");
  txtCaps->setReadOnly(true);
  txtCaps->setMaximumHeight(60);
  txtHeaders2 = Named(new QPlainTextEdit, "txtHeaders2");
  cboHeaders2 = Combo("cboHeaders2");
  g->addWidget(txtRemEdit, 0, 0, 1, 3);
  g->addWidget(txtCaps, 1, 0, 1, 3);
  g->addWidget(cboHeaders2, 2, 0, 1, 3);
  g->addWidget(txtHeaders2, 3, 0, 1, 3);
  const char* captions[3] = {"OK", "Cancel", "Set as Default"};
  for (int i = 0; i < 3; ++i) {
    // Button 0 accepts, 1 cancels and 2 sets the default; ConnectDirectiveEditor relies on this
    // order.
    cmdRemEdit[i] = Named(new QPushButton(captions[i]), ("cmdRemEdit" + std::to_string(i)).c_str());
    g->addWidget(cmdRemEdit[i], 4, i);
  }
  // A hidden widget takes no room in a layout, so the hop controls have the full width of fraRB
  // until the editor is shown.
  fraRemEdit->hide();
  return fraRemEdit;
}

void frmNBook::BuildMenus() {
  QMenu* file = menuBar()->addMenu("&File");
  file->setObjectName("mnuDisk");
  file->addAction("&Open", this, [this] { Edit([this] { model.FileOpen(); }); });
  file->addAction("&Re-Open", this, [this] { Edit([this] { model.FileReOpen(); }); });
  // The text after the tab is just displayed in the shortcut column. The key itself is handled in
  // PreviewKey, so a change has to be made in both places.
  file->addAction("&Save\tCtrl+S", this, [this] { Edit([this] { model.FileSave(); }); });
  file->addAction("Save &As...", this, [this] { Edit([this] { model.FileSaveAs(); }); });
  file->addSeparator();
  file->addAction("&Close", this, [this] { close(); });
  file->addAction("Sav&e and Close", this, [this] { Edit([this] { model.FileSaveAndClose(); }); });
  // Menus stand on the bar in the order they are added, which is why this call comes between File
  // and Options.
  BuildEditMenu();
  QMenu* options = menuBar()->addMenu("&Options");
  options->setObjectName("mnuOptions");
  const std::pair<int, const char*> items[] = {{NymOption::ShowAdvanced, "Show &Advanced"},
                                               {NymOption::UpdateRegistry, "Update &Nym Registry"},
                                               {NymOption::UpdateLog, "Update &Log"},
                                               {NymOption::RemixCompliant, "Remi&x Compliant"}};
  for (const auto& [index, caption] : items) {
    // The array is indexed by the option's number, not by its place in the menu. `i = index`
    // copies the value, since the loop's binding is gone when the action fires.
    mnuOption[index] = options->addAction(
        caption, this, [this, i = index] { Edit([this, i] { model.editor.OptionClick(i); }); });
    mnuOption[index]->setCheckable(true);
  }
  options->addSeparator();
  options->addAction("&Configuration...\tF7", this, [] { ShowConfigDialog(2, 0); });
  QMenu* rem = menuBar()->addMenu("&Remailers");
  rem->setObjectName("mnuRemailers");
  rem->addAction("&Refresh Stats", this, [this] { Edit([this] { model.RefreshStats(); }); });
  // This action and Get CPunk Keys call the model directly, so no Sync follows them.
  rem->addAction("&View Stats", this, [this] { model.ViewStats(); });
  rem->addAction("Get CPunk &Keys", this, [this] { model.GetCpunkKeys(); });
  rem->addAction("Show &AUTO", this, [this] { Edit([this] { model.ShowAuto(); }); });
  rem->addSeparator();
  rem->addAction("&Configuration...", this, [] { ShowConfigDialog(3, 0); });
  BuildToolsMenu();
  AddWindowMenu(menuBar(), this);
  // The anchor is passed as a function, so it can be asked for at the moment of use, when another
  // tab may be in front.
  AddHelpMenu(menuBar(), this, std::function<std::string()>([this] { return model.HelpAnchor(); }),
              "")
      ->setObjectName("mnuHelp");
  // The hop list's popup menu.
  mnuChain = new QMenu("&Chain", this);
  mnuChain->addAction("&Add AUTO", this, [this] { Edit([this] { model.editor.AddAuto(); }); });
  mnuChain->addAction("Remo&ve", this, [this] { Edit([this] { model.editor.RemoveHop(); }); });
  mnuChain->addSeparator();
  // The tick and the enabled state are not kept up to date here; the list's context menu handler
  // sets them just before the popup opens.
  mnuEditDirectives = mnuChain->addAction("&Edit Directives...", this, [this] {
    Edit([this] { model.editor.ToggleDirectiveEditor(); });
  });
  mnuEditDirectives->setCheckable(true);
}

void frmNBook::BuildEditMenu() {
  QMenu* edit = menuBar()->addMenu("&Edit");
  edit->setObjectName("mnuEdit");
  // The numbers are EditCommand's: 0 undo, 1 copy, 2 cut, 3 paste. No Edit is needed, as a changed
  // text box reports through its own signal.
  edit->addAction("Und&o", this, [this] { EditCommand(0); });
  edit->addSeparator();
  edit->addAction("&Copy", this, [this] { EditCommand(1); });
  edit->addAction("Cu&t", this, [this] { EditCommand(2); });
  edit->addAction("&Paste", this, [this] { EditCommand(3); });
  edit->addAction("Copy App&end\tCtrl+D", this, [this] { CopyAppend(); });
  edit->addSeparator();
  // Refers to the window's own member, so the lambdas can keep using it after this function has
  // returned.
  NymEditor& e = model.editor;
  edit->addAction("Copy &Reply-Block\tCtrl+Y", this,
                  [this, &e] { Edit([&e] { e.CopyReplyBlock(); }); });
  edit->addAction("Paste Reply-&Block\tCtrl+K", this,
                  [this, &e] { Edit([&e] { e.PasteReplyBlock(); }); });
  edit->addAction("Cop&y Passphrases", this, [this, &e] { Edit([&e] { e.CopyPassphrases(); }); });
  edit->addAction("Replace Pa&ssphrases", this, [this, &e] {
    // Edit counts a run of its own inside this one: nested_ goes to 2, back to 1 after Sync and to
    // 0 here, and a window closed meanwhile is deleted at that last step.
    RunNested([this, &e] { Edit([&e] { e.ReplacePassphrases(); }); });
  });
  edit->addSeparator();
  edit->addAction("C&lear Reply-Block\tCtrl+R", this,
                  [this, &e] { Edit([&e] { e.ClearReplyBlock(); }); });
  edit->addAction("Clear &All Reply-Blocks", this,
                  [this, &e] { Edit([&e] { e.ClearAllReplyBlocks(); }); });
  edit->addAction("Clear Boo&k", this, [this, &e] { Edit([&e] { e.ClearBook(); }); });
}

}  // namespace zvl
