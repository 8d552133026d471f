/*
 * Shows a KeyRingModel in a fixed-size modal dialog and passes clicks, menu choices and keys on to
 * it. Refresh copies the model into the widgets, TakeSelection copies the list's selection the
 * other way, and refreshing_ keeps the first from setting off the second. List rows and
 * model_.List1 entries correspond by index, so their order must stay the same. The window
 * registers as the model's view in the constructor and signs off in the destructor, so the model
 * must outlive it. Hide, the close box and Escape store the window's place in the model.
 */
#include "pgp/frm_key_ring.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <algorithm>

#include "core/qt_window_edge.h"
#include "core/qt_window_place.h"
#include "core/state.h"
#include "core/window_menus.h"

namespace zvl {

namespace {

// Geometry in twips.
constexpr long kInnerWidth = 12000, kInnerHeight = 4920;
constexpr long kMargin = 120, kListWidth = 4200, kListHeight = 3600;
// The frame ends at 4440 + 7440 = 11880, which leaves one kMargin of 120 to the inner width of
// 12000.
constexpr long kFrameLeft = 4440, kFrameWidth = 7440, kFrameHeight = 3660;
constexpr long kRowHeight = 480, kEditHeight = 315, kCaptionWidth = 1080;
constexpr long kButtonTop = 4320, kButtonWidth = 1335, kButtonHeight = 375;

// The list shows the tab between key id and user id as a gap.
QString ItemText(const std::string& text) {
  QString t = Q(text);
  // Only the shown copy changes; rows are matched with the model by index, not by text.
  t.replace('\t', "   ");
  return t;
}

}  // namespace

frmKeyRing::frmKeyRing(KeyRingModel& model, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      model_(model) {
  setObjectName("frmKeyRing");
  setModal(true);
  // The controls must exist before SetView and Refresh, since the view's methods use them without
  // a null check.
  BuildControls();
  setFixedSize(Px(kInnerWidth), Px(kInnerHeight));
  // A place stored from a minimized or maximized window is not restored.
  if (model_.WindowState == 0) MoveToStoredPlace(this, QPoint(Px(model_.Left), Px(model_.Top)));
  model_.SetView(this);
  Refresh();
}

frmKeyRing::~frmKeyRing() { model_.SetView(nullptr); }

void frmKeyRing::Hide() {
  KeepPosition();
  accept();
}

void frmKeyRing::Beep() { QApplication::beep(); }

void frmKeyRing::FocusList() { List1->setFocus(); }

int frmKeyRing::Px(long twips) const { return TwipsToPx(this, twips); }

// Each control has the dialog or Frame1 as its parent, so Qt deletes it with the window. Index 0
// means copy and 1 means delete in the buttons, the menu and the list's keys, because all pass it
// to CopyKey.
void frmKeyRing::BuildControls() {
  List1 = new QListWidget(this);
  List1->setObjectName("List1");
  List1->setSelectionMode(QAbstractItemView::ExtendedSelection);
  List1->setContextMenuPolicy(Qt::CustomContextMenu);
  List1->setGeometry(Px(kMargin), Px(kMargin), Px(kListWidth), Px(kListHeight));
  List1->installEventFilter(this);

  lblMultiple = new QLabel("(Hold down Control to select multiple keys)", this);
  lblMultiple->setObjectName("lblMultiple");
  lblMultiple->setGeometry(Px(kMargin), Px(kMargin + kListHeight + 60), Px(kListWidth), Px(240));

  const char* captions[] = {"Copy &Key", "&Delete Key"};
  for (int i = 0; i < 2; ++i) {
    cmdCopyKey[i] = new QPushButton(captions[i], this);
    cmdCopyKey[i]->setObjectName(QString("cmdCopyKey%1").arg(i));
    // Without this, Enter on a focused Copy or Delete button would press that button instead of
    // the default OK.
    cmdCopyKey[i]->setAutoDefault(false);
    // The buttons are 1335 + 120 = 1455 apart: lefts 120 and 1575, then OK at 3030, which ends at
    // 4365, just before the frame at 4440.
    cmdCopyKey[i]->setGeometry(Px(kMargin + i * (kButtonWidth + kMargin)), Px(kButtonTop),
                               Px(kButtonWidth), Px(kButtonHeight));
    connect(cmdCopyKey[i], &QPushButton::clicked, this, [this, i] { model_.CopyKey(i); });
  }
  cmdOK = new QPushButton("&OK", this);
  cmdOK->setObjectName("cmdOK");
  cmdOK->setDefault(true);
  cmdOK->setGeometry(Px(kMargin + 2 * (kButtonWidth + kMargin)), Px(kButtonTop), Px(kButtonWidth),
                     Px(kButtonHeight));
  connect(cmdOK, &QPushButton::clicked, this, [this] { model_.OK(); });
  cmdCancel = new QPushButton("&Cancel", this);
  cmdCancel->setObjectName("cmdCancel");
  cmdCancel->hide();

  ckExportPrivate = new QCheckBox("Export Signatures && Private Keys", this);
  ckExportPrivate->setObjectName("ckExportPrivate");
  ckExportPrivate->setGeometry(Px(kFrameLeft), Px(kButtonTop), Px(kFrameWidth), Px(kButtonHeight));
  connect(ckExportPrivate, &QCheckBox::toggled, this,
          [this](bool on) { model_.ckExportPrivate = on; });

  Frame1 = new QGroupBox("Key Properties", this);
  Frame1->setObjectName("Frame1");
  Frame1->setGeometry(Px(kFrameLeft), Px(60), Px(kFrameWidth), Px(kFrameHeight));
  const char* labels[kPropCount] = {
      "Fingerprint:", "Type:", "Created:", "Algorithm:", "Key Size:", "Trust:", "Validity:"};
  const char* names[kPropCount] = {"edFingerprint", "edPrivate", "edCreated", "edAlg",
                                   "edBits",        "edTrust",   "edValidity"};
  for (int i = 0; i < kPropCount; ++i) {
    // Rows are 480 apart: the first starts at 300, the seventh at 300 + 6 * 480 = 3180 and ends at
    // 3495, inside the frame's height of 3660.
    long top = 300 + i * kRowHeight;
    auto* caption = new QLabel(labels[i], Frame1);
    caption->setGeometry(Px(kMargin), Px(top + 30), Px(kCaptionWidth), Px(240));
    edProperties[i] = new QLineEdit(Frame1);
    edProperties[i]->setObjectName(names[i]);
    edProperties[i]->setReadOnly(true);
    edProperties[i]->setGeometry(Px(kMargin + kCaptionWidth), Px(top),
                                 Px(kFrameWidth - kCaptionWidth - 2 * kMargin), Px(kEditHeight));
  }

  mnuKey = new QMenu(this);
  mnuKey->setObjectName("mnuKey");
  mnuCopyKey[0] = mnuKey->addAction("&Copy Key");
  mnuCopyKey[1] = mnuKey->addAction("&Delete Key");
  // The keys in brackets are plain text, not Qt shortcuts; keyPressEvent and eventFilter handle
  // them.
  mnuFindKey[0] = mnuKey->addAction("&Find Key   [Ctrl+F]");
  mnuFindKey[1] = mnuKey->addAction("Find &Next   [Ctrl+G]");
  for (int i = 0; i < 2; ++i) {
    connect(mnuCopyKey[i], &QAction::triggered, this, [this, i] { model_.CopyKey(i); });
    connect(mnuFindKey[i], &QAction::triggered, this, [this, i] { model_.FindKey(i); });
  }

  // Every change of the selection counts as a click on the list, also one that keeps the
  // current item (a click on it after a failed search, Ctrl+A while choosing for signing).
  connect(List1, &QListWidget::itemSelectionChanged, this, [this] {
    if (refreshing_) return;
    // The selection flags go to the model before the index, so SetListIndex finds them up to date.
    TakeSelection();
    if (List1->currentRow() >= 0) model_.SetListIndex(List1->currentRow());
  });
  // Catches moves of the current row that leave the selection alone, such as Ctrl with an arrow
  // key. A plain click on another row fires both signals, so SetListIndex can run twice for it.
  // The row is -1 when no item is current.
  connect(List1, &QListWidget::currentRowChanged, this, [this](int row) {
    if (refreshing_) return;
    TakeSelection();
    model_.SetListIndex(row);
  });
  connect(List1, &QListWidget::itemDoubleClicked, this, [this] {
    TakeSelection();
    model_.OK();
  });
  connect(List1, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { mnuKey->exec(List1->viewport()->mapToGlobal(at)); });
}

void frmKeyRing::TakeSelection() {
  if (refreshing_) return;
  for (int i = 0; i < List1->count(); ++i) model_.SetSelected(i, List1->item(i)->isSelected());
}

// Writes the whole model into the widgets. The list is rebuilt only when the number of rows
// differs; otherwise the texts are replaced in place, which keeps the scroll position.
void frmKeyRing::Refresh() {
  refreshing_ = true;
  QSignalBlocker block(List1);
  setWindowTitle(Q(model_.Caption));
  if (List1->count() != static_cast<int>(model_.List1.size())) {
    List1->clear();
    for (const auto& item : model_.List1) List1->addItem(ItemText(item.text));
  } else {
    for (int i = 0; i < List1->count(); ++i)
      List1->item(i)->setText(ItemText(model_.List1[static_cast<std::size_t>(i)].text));
  }
  // NoUpdate moves the current row without touching the selection, which the next loop then sets
  // row by row from the model.
  if (model_.ListIndex >= 0) List1->setCurrentRow(model_.ListIndex, QItemSelectionModel::NoUpdate);
  for (int i = 0; i < List1->count(); ++i)
    List1->item(i)->setSelected(model_.List1[static_cast<std::size_t>(i)].selected);
  lblMultiple->setVisible(model_.lblMultipleVisible);
  for (int i = 0; i < 2; ++i) {
    cmdCopyKey[i]->setEnabled(model_.CopyDeleteEnabled);
    mnuCopyKey[i]->setEnabled(model_.CopyDeleteEnabled);
  }
  {
    // The checkbox's handler does not look at refreshing_, so its signal is blocked here instead.
    QSignalBlocker blockCheck(ckExportPrivate);
    ckExportPrivate->setChecked(model_.ckExportPrivate);
  }
  for (int i = 0; i < kPropCount; ++i)
    edProperties[i]->setText(Q(model_.Properties[static_cast<std::size_t>(i)]));
  refreshing_ = false;
}

void frmKeyRing::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A window can be shown more than once; the model is activated only the first time.
  if (activated_) return;
  activated_ = true;
  model_.Activate();
}

// Stores 0 for a normal, 1 for a minimized and 2 for a maximized window. The constructor uses Left
// and Top again only with 0. No size is stored because it is fixed.
void frmKeyRing::KeepPosition() {
  model_.WindowState = isMinimized() ? 1 : isMaximized() ? 2 : 0;
  model_.Left = PxToTwips(this, x());
  model_.Top = PxToTwips(this, y());
}

void frmKeyRing::closeEvent(QCloseEvent* event) {
  KeepPosition();
  model_.Accepted = false;
  QDialog::closeEvent(event);
}

void frmKeyRing::keyPressEvent(QKeyEvent* event) {
  if (HandleWindowFunctionKey(event->key(), HeldShift(event))) return;
  if (event->modifiers() == Qt::ControlModifier) {
    if (event->key() == Qt::Key_F) return model_.FindKey(0);
    if (event->key() == Qt::Key_G) return model_.FindKey(1);
  }
  // The base class answers Escape with reject(), which sends no close event, so the steps of
  // closeEvent are repeated here.
  if (event->key() == Qt::Key_Escape) {
    KeepPosition();
    model_.Accepted = false;
  }
  QDialog::keyPressEvent(event);
}

// Sees the list's keys before the list does. Otherwise Ctrl+C would run the list's own copy, which
// puts the current row's text on the clipboard, and CopyKey would not be called. Returning true
// ends the handling of the key.
bool frmKeyRing::eventFilter(QObject* watched, QEvent* event) {
  if (watched == List1 && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier) {
      model_.CopyKey(1);
      return true;
    }
    if (key->key() == Qt::Key_C && key->modifiers() == Qt::ControlModifier) {
      model_.CopyKey(0);
      return true;
    }
    if (key->modifiers() == Qt::ControlModifier &&
        (key->key() == Qt::Key_F || key->key() == Qt::Key_G)) {
      model_.FindKey(key->key() == Qt::Key_F ? 0 : 1);
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace zvl
