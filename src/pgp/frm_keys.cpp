/*
 * Shows a KeyChooserModel in a resizable modal dialog where the user picks keys from a list or
 * types a user ID. Refresh writes the model into the widgets while refreshing_ is set, so that the
 * change handlers do not write half-updated values back. In the other direction, TakeSelection and
 * the combo box's handler keep the model current, and Confirm hands over the final text before
 * calling OK. The model ends the dialog through Hide, except when the close box is already closing
 * it. Place and size go back to the model in twips.
 */
#include "pgp/frm_keys.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <algorithm>

#include "core/qt_window_edge.h"
#include "core/qt_window_place.h"
#include "core/state.h"
#include "core/window_menus.h"

namespace zvl {

namespace {

// The design size in twips, used until a size has been stored.
constexpr long kDesignWidth = 6600, kDesignHeight = 4200;

}  // namespace

frmKeys::frmKeys(KeyChooserModel& model, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      model_(model) {
  setObjectName("frmKeys");
  setModal(true);
  lblUserID = new QLabel("UserID:         (Enter -c for conventional encryption)", this);
  lblUserID->setObjectName("lblUserID");
  cboID = new QComboBox(this);
  cboID->setObjectName("cboID");
  cboID->setEditable(true);
  // The history belongs to the model; the box must not add typed entries of its own, or Refresh
  // would find a difference and rebuild it.
  cboID->setInsertPolicy(QComboBox::NoInsert);
  lstKeys = new QListWidget(this);
  lstKeys->setObjectName("lstKeys");
  lstKeys->setSelectionMode(QAbstractItemView::ExtendedSelection);
  QFont fixed("Courier New");
  fixed.setStyleHint(QFont::Monospace);
  fixed.setFixedPitch(true);
  lstKeys->setFont(fixed);
  lblKeys = new QLabel(this);
  lblKeys->setObjectName("lblKeys");
  // Keeps Qt from reading a text with angle brackets as markup.
  lblKeys->setTextFormat(Qt::PlainText);
  chkDetails = new QCheckBox("Details", this);
  chkDetails->setObjectName("chkDetails");
  cmdOK[0] = new QPushButton("OK", this);
  cmdOK[0]->setObjectName("cmdOK0");
  cmdRead = new QPushButton("Read", this);
  cmdRead->setObjectName("cmdRead");
  cmdOK[1] = new QPushButton("Cancel", this);
  cmdOK[1]->setObjectName("cmdOK1");
  // No button claims Enter as the dialog's default; the event filter and keyPressEvent turn it
  // into Confirm.
  for (auto* b : {cmdOK[0], cmdRead, cmdOK[1]}) b->setAutoDefault(false);

  setMinimumSize(Px(kKeyChooserMinWidth), Px(kKeyChooserMinHeight));
  // A width or height of 0 means none has been stored yet.
  long w = model_.Width > 0 ? model_.Width : kDesignWidth;
  long h = model_.Height > 0 ? model_.Height : kDesignHeight;
  resize(Px(w), Px(h));
  if (model_.WindowState == 0) MoveToStoredPlace(this, QPoint(Px(model_.Left), Px(model_.Top)));

  connect(lstKeys, &QListWidget::itemSelectionChanged, this, [this] { TakeSelection(); });
  connect(lstKeys, &QListWidget::itemDoubleClicked, this, [this] { Confirm(); });
  connect(cboID, &QComboBox::editTextChanged, this, [this](const QString& text) {
    if (!refreshing_) model_.cboIDText = U(text);
  });
  // The filter gets Enter and Escape before the combo box's editor or the list can act on them.
  cboID->lineEdit()->installEventFilter(this);
  lstKeys->installEventFilter(this);
  connect(chkDetails, &QCheckBox::toggled, this, [this](bool on) {
    if (!refreshing_) model_.SetDetails(on);
  });
  connect(cmdRead, &QPushButton::clicked, this, [this] { model_.Read(); });
  connect(cmdOK[0], &QPushButton::clicked, this, [this] { Confirm(); });
  connect(cmdOK[1], &QPushButton::clicked, this, [this] { model_.Cancel(); });

  model_.SetView(this);
  Refresh();
}

frmKeys::~frmKeys() { model_.SetView(nullptr); }

// The result is Rejected if the model is unloaded, otherwise Accepted. With closing_ set,
// closeEvent is running and its base class call ends the dialog, so done() is left out.
void frmKeys::Hide() {
  KeepPlace();
  if (!closing_) done(model_.Unloaded ? Rejected : Accepted);
}

void frmKeys::FocusCombo() { cboID->setFocus(); }

int frmKeys::Px(long twips) const { return TwipsToPx(this, twips); }

long frmKeys::Twips(int px) const { return PxToTwips(this, px); }

void frmKeys::Confirm() {
  KeepPlace();
  // OK gets no argument, so the text must be in the model before the call.
  model_.cboIDText = U(cboID->currentText());
  model_.OK();
}

bool frmKeys::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && (watched == cboID->lineEdit() || watched == lstKeys)) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      Confirm();
      return true;
    }
    if (key->key() == Qt::Key_Escape) {
      model_.Cancel();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

// SelectionChanged comes last and once, after all flags and the index are stored, so the model
// never works on a half-copied selection. ListIndex becomes -1 when no row is current.
void frmKeys::TakeSelection() {
  if (refreshing_) return;
  for (int i = 0; i < lstKeys->count(); ++i) model_.SetSelected(i, lstKeys->item(i)->isSelected());
  model_.ListIndex = lstKeys->currentRow();
  model_.SelectionChanged();
}

void frmKeys::Refresh() {
  refreshing_ = true;
  QSignalBlocker blockList(lstKeys);
  setWindowTitle(Q(model_.Caption));
  // The list is rebuilt when the row count or a single text differs. If nothing differs, the rows
  // stay and the list keeps its scroll position.
  bool same = lstKeys->count() == static_cast<int>(model_.lstKeys.size());
  for (int i = 0; same && i < lstKeys->count(); ++i)
    same = lstKeys->item(i)->text() == Q(model_.lstKeys[static_cast<std::size_t>(i)].text);
  if (!same) {
    lstKeys->clear();
    for (const auto& item : model_.lstKeys) lstKeys->addItem(Q(item.text));
  }
  // An index of -1 or one past the end is skipped. NoUpdate leaves the selection to the loop
  // below.
  if (model_.ListIndex >= 0 && model_.ListIndex < lstKeys->count())
    lstKeys->setCurrentRow(model_.ListIndex, QItemSelectionModel::NoUpdate);
  for (int i = 0; i < lstKeys->count(); ++i)
    lstKeys->item(i)->setSelected(model_.lstKeys[static_cast<std::size_t>(i)].selected);
  if (model_.ListIndex >= 0 && model_.ListIndex < lstKeys->count())
    lstKeys->scrollToItem(lstKeys->item(model_.ListIndex));
  lblKeys->setText(Q(model_.lblKeys));
  chkDetails->setChecked(model_.chkDetails);
  cmdOK[1]->setVisible(model_.CancelVisible);
  QStringList history;
  for (const auto& e : model_.cboIDHistory) history << Q(e);
  QStringList shown;
  for (int i = 0; i < cboID->count(); ++i) shown << cboID->itemText(i);
  // Clearing the box empties its edit text, and filling it again selects the first entry. Both
  // emit editTextChanged, which would overwrite model_.cboIDText if refreshing_ were not set.
  if (shown != history) {
    cboID->clear();
    cboID->addItems(history);
  }
  // Must follow the refill, which changes the text. Setting it only when it differs keeps the
  // cursor where the user is typing, since setEditText moves it to the end.
  if (cboID->currentText() != Q(model_.cboIDText)) cboID->setEditText(Q(model_.cboIDText));
  refreshing_ = false;
}

void frmKeys::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  model_.Activate();
}

// The constructor reads Left and Top back only when WindowState is 0, but Width and Height
// whenever they are above 0.
void frmKeys::KeepPlace() {
  model_.WindowState = isMinimized() ? 1 : isMaximized() ? 2 : 0;
  model_.Left = Twips(x());
  model_.Top = Twips(y());
  model_.Width = Twips(width());
  model_.Height = Twips(height());
}

void frmKeys::closeEvent(QCloseEvent* event) {
  // The close box unloads the window: the list and history are gone.
  if (!model_.Hidden && !model_.Unloaded) {
    // Set before Close, so that a Hide called from there stores the place but does not end the
    // dialog a second time.
    closing_ = true;
    model_.Close();
  }
  QDialog::closeEvent(event);
}

// Enter and Escape stop here, because QDialog would answer Escape with reject() and the model
// would not learn of the cancel.
void frmKeys::keyPressEvent(QKeyEvent* event) {
  if (HandleWindowFunctionKey(event->key(), HeldShift(event))) return;
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    Confirm();
    return;
  }
  if (event->key() == Qt::Key_Escape) {
    model_.Cancel();
    return;
  }
  QDialog::keyPressEvent(event);
}

// Lets LayoutKeyChooser compute the boxes in twips from the inner size, then converts each to
// pixels. A minimized window keeps its last layout.
void frmKeys::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  if (isMinimized()) return;
  const KeyChooserLayout l = LayoutKeyChooser(Twips(width()), Twips(height()));
  auto place = [this](QWidget* w, const TwipBox& b) {
    w->setGeometry(Px(b.left), Px(b.top), Px(b.width), Px(b.height));
  };
  place(lblUserID, l.lblUserID);
  place(cboID, l.cboID);
  place(lstKeys, l.lstKeys);
  place(lblKeys, l.lblKeys);
  place(chkDetails, l.chkDetails);
  // This desktop's fonts are wider than the design's: the box keeps its text whole.
  const int need = chkDetails->sizeHint().width();
  // The box grows to the left and ends 30 twips before the window's edge. At 15 twips per pixel, a
  // 440 pixel window and a needed width of 80 give x = 440 - 80 - 2 = 358.
  if (chkDetails->width() < need)
    chkDetails->setGeometry(width() - need - Px(30), chkDetails->y(), need, chkDetails->height());
  // Uses the checkbox's final x, so it must come after the widening. With x = 358 and the label at
  // 8, the label gets 358 - 8 - 4 = 346 pixels; in a very narrow window the width stops at 0.
  lblKeys->setGeometry(lblKeys->x(), lblKeys->y(),
                       std::max(0, chkDetails->x() - lblKeys->x() - Px(60)), lblKeys->height());
  place(cmdOK[0], l.cmdOK);
  place(cmdRead, l.cmdRead);
  place(cmdOK[1], l.cmdCancel);
}

}  // namespace zvl
