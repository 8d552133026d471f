/*
 * Provides the shared window for the configuration dialogs and passes OK, Help, key presses and
 * closing on to the ConfigFrame it owns. The constructor makes the strip, its tabs, the buttons
 * and an empty stack; a derived dialog then adds its pages with AddFrame, fills them and calls
 * FinishLayout. A tab switch runs from the strip's signal through the virtual TabChanged to the
 * page with the same index, so pages must be added in tab order. Cancel, CloseDialog and the title
 * bar's close button all meet in closeEvent, where the frame gets the window position.
 */
#include "config/qt_config_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

#include "core/qt_window_place.h"
#include "core/state.h"
#include "core/util_text.h"
#include "core/window_menus.h"

namespace zvl {

namespace {

QPushButton* DialogButton(QWidget* parent, const char* caption, const std::string& name) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(Q(name));
  b->setAutoDefault(false);
  return b;
}

}  // namespace

ConfigDialog::ConfigDialog(const ConfigDialogSpec& spec, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      frame_(std::make_unique<ConfigFrame>(spec, *this, St().timers)) {
  setObjectName(Q(spec.form));
  // Qt deletes the dialog after an accepted close, so a pointer kept beyond that dangles.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(Q(spec.caption));
  tabStrip = new QTabBar(this);
  tabStrip->setObjectName(Q(spec.tabStrip));
  tabStrip->setExpanding(false);
  stack_ = new QStackedWidget(this);
  cmd[0] = DialogButton(this, "&OK", spec.buttons + "0");
  cmd[1] = DialogButton(this, "&Cancel", spec.buttons + "1");
  cmdHelp = DialogButton(this, "&Help", "cmdHelp");
  connect(cmd[0], &QPushButton::clicked, this, [this] { Ok(); });
  connect(cmd[1], &QPushButton::clicked, this, [this] { Cancel(); });
  connect(cmdHelp, &QPushButton::clicked, this, [this] { Help(); });
  // The signal carries just the new index, so the old one is remembered here. It is updated before
  // TabChanged runs, so a switch made inside that call still reports the right tab as the one
  // left. The index is -1 when the strip has no tab.
  connect(tabStrip, &QTabBar::currentChanged, this, [this](int to) {
    const int from = lastTab_;
    lastTab_ = to;
    if (to >= 0) TabChanged(from, to);
  });
  // The first tab added already fires currentChanged. The derived part does not exist yet, so the
  // call reaches this class's own TabChanged, and with no frames added it has no effect.
  for (const auto& caption : spec.tabs) AddTab(caption);
  // Key preview: the dialog sees every key pressed in any of its controls first.
  qApp->installEventFilter(this);
  // The cells hold twips and Qt wants pixels; closeEvent converts the other way.
  MoveToStoredPlace(
      this, QPoint(TwipsToPx(this, frame_->StoredLeft()), TwipsToPx(this, frame_->StoredTop())));
}

ConfigDialog::~ConfigDialog() = default;

QWidget* ConfigDialog::AddFrame() {
  auto* page = new QWidget(stack_);
  // The number is taken before push_back, so names count from 0 like the tabs.
  page->setObjectName(Q(frame_->Spec().frames + std::to_string(frames.size())));
  stack_->addWidget(page);
  frames.push_back(page);
  return page;
}

void ConfigDialog::AddTab(const std::string& caption) { tabStrip->addTab(Q(caption)); }

void ConfigDialog::FinishLayout() {
  auto* box = new QFrame(this);
  box->setFrameShape(QFrame::StyledPanel);
  auto* boxLayout = new QVBoxLayout(box);
  boxLayout->addWidget(stack_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  for (QPushButton* b : {cmd[0], cmd[1], cmdHelp}) buttons->addWidget(b);
  auto* layout = new QVBoxLayout(this);
  layout->setSpacing(0);
  layout->addWidget(tabStrip);
  layout->addWidget(box, 1);
  layout->addSpacing(8);
  layout->addLayout(buttons);
  // The layout holds the window at its size hint, so the user cannot resize it.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

int ConfigDialog::TabOnTop() const { return tabStrip->currentIndex(); }

// Goes through the strip, so TabChanged runs as after a click; selecting the tab already on top
// fires nothing.
void ConfigDialog::SelectTab(int tab) {
  if (tab >= 0 && tab < tabStrip->count()) tabStrip->setCurrentIndex(tab);
}

void ConfigDialog::TabChanged(int /*from*/, int to) { BringFrameToFront(to); }

void ConfigDialog::BringFrameToFront(int frame) {
  if (frame >= 0 && static_cast<std::size_t>(frame) < frames.size())
    stack_->setCurrentWidget(frames[static_cast<std::size_t>(frame)]);
}

// Cancel stays enabled during the wait, but closeEvent turns the close down as long as the frame
// is in its Applying phase.
void ConfigDialog::ShowApplying(bool applying) {
  if (applying)
    setCursor(Qt::WaitCursor);
  else
    unsetCursor();
  cmd[0]->setEnabled(!applying);
  for (QWidget* f : frames) f->setEnabled(!applying);
}

// A cell of 2 gives 10 points; a cell of -8 gives 0, which is out of range and changes nothing.
void ConfigDialog::ApplyGlobalFontSize(const std::vector<QWidget*>& boxes) {
  const double size = SafeVal(St().Cnf[CnfSec::Global][CnfGlobal::FontStep]) + 8;
  if (size < 1 || size > 200) return;  // a setting that cannot be applied leaves the size alone
  for (QWidget* w : boxes) {
    // Starts from the box's own font, so its family and weight survive.
    QFont f = w->font();
    f.setPointSizeF(size);
    w->setFont(f);
  }
}

void ConfigDialog::closeEvent(QCloseEvent* event) {
  // While the values are being applied the window stays: the settings check is running.
  if (frame_->State() == ConfigFrame::Phase::Applying) {
    event->ignore();
    return;
  }
  frame_->Unload(PxToTwips(this, x()), PxToTwips(this, y()));
  event->accept();
}

// The filter sits on the application and sees the events of every window, so all but key presses
// in this dialog's widgets are let through at once. Returning true keeps the key from the control;
// that is the frame's decision.
bool ConfigDialog::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
  auto* w = static_cast<QWidget*>(watched);
  if (w->window() != this) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  int code = QtKeyToKeyCode(key->key());
  if (code == 0) return false;
  int shift = HeldShift(key);
  return frame_->KeyDown(code, shift, TabOnTop());
}

QString BoxText(const std::string& cell) { return Q(ReplaceAll(cell, "\r\n", "\n")); }
// Existing CR LF pairs are reduced to LF first; otherwise their LF would be expanded again and
// give CR CR LF. "a\r\nb\nc" becomes "a\nb\nc" and then "a\r\nb\r\nc".
std::string CellText(const QString& box) {
  return ReplaceAll(ReplaceAll(U(box), "\r\n", "\n"), "\n", "\r\n");
}

QFont FixedBoxFont(bool bold) {
  QFont f("Courier New");
  if (!QFontDatabase::hasFamily("Courier New"))
    f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  // Set after the choice of family, so hint, size and weight apply to the fallback font too.
  f.setStyleHint(QFont::TypeWriter);
  f.setPointSizeF(7.8);
  f.setBold(bold);
  return f;
}

// A value other than 1 or 2 shows unchecked, so CheckValueOf then reads it back as 0.
void SetCheckValue(QCheckBox* box, int value) {
  box->setCheckState(value == 1 ? Qt::Checked : value == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
}

int CheckValueOf(const QCheckBox* box) {
  switch (box->checkState()) {
    case Qt::Checked: return 1;
    case Qt::PartiallyChecked: return 2;
    default: return 0;
  }
}

}  // namespace zvl
