/*
 * Shows a modal dialog for typing a passphrase, with an on-screen keyboard and random decoy
 * keystrokes, and returns the text as UTF-8. Ask drives it: the constructor builds the controls
 * and restores the saved options, exec runs the event loop, and the text is read before Unload
 * saves the options and overwrites the texts. Mouse presses and resting the pointer both end in
 * TypeText. Decoys are posted to the passphrase box as key events, and eventFilter recognises them
 * through PendingChaff. Drawing and hit testing both take their keys from CurrentLayout, so a
 * press matches what is on screen.
 */
#include "pgp/frm_pass.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <algorithm>
#include <cctype>

#include "core/language.h"
#include "core/message_box.h"
#include "core/qt_ui.h"
#include "core/qt_window_edge.h"
#include "core/state.h"
#include "core/util.h"
#include "platform/qt_timer_backend.h"

namespace zvl {

namespace {

// The style hint lets Qt pick another typewriter face where Courier New is not installed. The
// keyboard needs a fixed pitch, because CharWidth measures one "M" and uses it for every key.
QFont Mono(double points, bool bold = false) {
  QFont f("Courier New");
  f.setStyleHint(QFont::TypeWriter);
  f.setPointSizeF(points);
  f.setBold(bold);
  return f;
}

// Replaces the text with as many "@" as it had characters, so six characters become "@@@@@@".
// Signals are blocked because a change of txtKeys would otherwise run its textChanged handler,
// which shuffles and redraws.
void Overwrite(QLineEdit* box) {
  QSignalBlocker block(box);
  box->setText(QString(box->text().size(), '@'));
}

void Overwrite(std::string& s) { std::fill(s.begin(), s.end(), '@'); }

void Named(QWidget* w, const char* name) { w->setObjectName(name); }

}  // namespace

// The order matters: the timers come first because handlers connected in Build and fired by
// LoadOptions use them, and LoadOptions sets controls that Build has to create.
frmPass::frmPass(QWidget* parent) : QDialog(parent) {
  TimerBackend* timers = St().timers;
  // The private backend is used only when the program has none installed. It is declared before
  // the timers in the class, so it is destroyed after them and they never outlive it.
  if (!timers) {
    ownTimers_ = std::make_unique<QtTimerBackend>();
    timers = ownTimers_.get();
  }
  tmrChaf = std::make_unique<Timer>(timers, [this] { ChaffTick(); });
  tmrChaf->SetInterval(500);
  tmrMove = std::make_unique<Timer>(timers, [this] { MoveTick(); });
  tmrMove->SetInterval(200);
  Build();
  LoadOptions();
}

frmPass::~frmPass() {
  tmrChaf->SetEnabled(false);
  tmrMove->SetEnabled(false);
}

int frmPass::Px(double twips) const { return TwipsToPx(this, twips); }

// Measured from the font the label really draws with, so hit testing follows the screen's
// resolution.
double frmPass::CharWidth() const {
  return QFontMetricsF(lblKB->font()).horizontalAdvance(QLatin1Char('M'));
}
// Line spacing, not glyph height, is the distance from one row of keys to the next.
double frmPass::RowHeight() const { return QFontMetricsF(lblKB->font()).lineSpacing(); }

void frmPass::Build() {
  setWindowTitle("PGP Passphrase Entry");
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint & ~Qt::WindowMinimizeButtonHint &
                 ~Qt::WindowMaximizeButtonHint);
  setMouseTracking(true);
  BuildEntryPanel();
  BuildKeyboardPanel();
  ConnectControls();
  // The window opens small but is placed by its full size, so it is centred once the keyboard is
  // shown. Without a primary screen the position is left to the system.
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect r = screen->availableGeometry();
    move(r.center().x() - Px(passkb::kFullWidth / 2), r.center().y() - Px(passkb::kFullHeight / 2));
  }
  setFixedSize(Px(passkb::kSmallWidth), Px(passkb::kSmallHeight));
}

// The small window: directions, the passphrase box, OK and the option boxes.
void frmPass::BuildEntryPanel() {
  lblDirections = new QLabel(this);
  Named(lblDirections, "lblDirections");
  lblDirections->setWordWrap(true);
  lblDirections->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  lblPass1 = new QLabel("PGP Passphrase:", this);
  txtPass = new QLineEdit(this);
  // Hidden typing shows "*" for each character, not the style's bullet.
  txtPass->setStyleSheet("lineedit-password-character: 42;");
  Named(txtPass, "txtPass");
  txtPass->setMaxLength(255);
  txtPass->setFont(Mono(9));
  // The filter sees keys before the box does, which is what lets eventFilter take Enter and drop
  // decoys.
  txtPass->installEventFilter(this);
  cmdOK = new QPushButton("&OK", this);
  Named(cmdOK, "cmdOK");
  // Push buttons in a QDialog are auto-default unless told otherwise, and would then answer Enter
  // themselves.
  cmdOK->setAutoDefault(false);
  chkHide = new QCheckBox("Hide typing", this);
  Named(chkHide, "chkHide");
  chkSound = new QCheckBox("Sound", this);
  Named(chkSound, "chkSound");
  chkChaf[0] = new QCheckBox("Generate Chaff", this);
  chkChaf[1] = new QCheckBox("Filter Chaff", this);
  Named(chkChaf[0], "chkChaf0");
  Named(chkChaf[1], "chkChaf1");
  chkVBoard = new QPushButton("VBoard", this);
  Named(chkVBoard, "chkVBoard");
  chkVBoard->setCheckable(true);
  chkVBoard->setAutoDefault(false);
  lblDirections->setGeometry(Px(120), Px(90), Px(6500), Px(800));
  lblPass1->setGeometry(Px(120), Px(1000), Px(1500), Px(300));
  txtPass->setGeometry(Px(1650), Px(960), Px(3600), Px(330));
  cmdOK->setGeometry(Px(5400), Px(940), Px(1200), Px(380));
  chkHide->setGeometry(Px(120), Px(1500), Px(1600), Px(300));
  chkSound->setGeometry(Px(1800), Px(1500), Px(1100), Px(300));
  chkChaf[0]->setGeometry(Px(120), Px(1900), Px(2000), Px(300));
  chkChaf[1]->setGeometry(Px(2200), Px(1900), Px(2000), Px(300));
  chkVBoard->setGeometry(Px(5400), Px(1850), Px(1200), Px(380));
}

// The virtual keyboard shown below it (VBoard): keys, space bar, layouts and their options.
void frmPass::BuildKeyboardPanel() {
  lblKB = new QLabel(this);
  Named(lblKB, "lblKB");
  lblKB->setFont(Mono(16.2, true));
  lblKB->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  lblKB->setAttribute(Qt::WA_TranslucentBackground);
  // Without tracking, Qt reports moves only while a button is held, and hovering over a key would
  // go unseen.
  lblKB->setMouseTracking(true);
  lblKB->installEventFilter(this);
  lblSpace = new QLabel("SPACE", this);
  Named(lblSpace, "lblSpace");
  lblSpace->setFont(Mono(12, true));
  lblSpace->setAlignment(Qt::AlignCenter);
  lblSpace->setFrameShape(QFrame::Box);
  lblSpace->setMouseTracking(true);
  lblSpace->installEventFilter(this);
  const char* styles[3] = {"Qwerty", "Plain", "Custom:"};
  for (int i = 0; i < 3; ++i) {
    optStyle[i] = new QRadioButton(styles[i], this);
    optStyle[i]->setObjectName(QString("optStyle%1").arg(i));
  }
  txtKeys = new QLineEdit(this);
  Named(txtKeys, "txtKeys");
  txtKeys->setMaxLength(103);
  txtKeys->setFont(Mono(7.8));
  const char* boxes[3] = {"Stagger", "Scramble", "Auto-Click"};
  for (int i = 0; i < 3; ++i) {
    chkStyle[i] = new QCheckBox(boxes[i], this);
    chkStyle[i]->setObjectName(QString("chkStyle%1").arg(i));
  }
  Slider1 = new QSlider(Qt::Horizontal, this);
  Named(Slider1, "Slider1");
  Slider1->setRange(100, 2000);
  Slider1->setValue(200);
  lblKB->setGeometry(Px(180), Px(2500), Px(7100), Px(1600));
  lblSpace->setGeometry(Px(passkb::kSpaceLeft), Px(4100), Px(1800), Px(330));
  for (int i = 0; i < 3; ++i)
    optStyle[i]->setGeometry(Px(120 + i * 1300), Px(4550), Px(1250), Px(300));
  txtKeys->setGeometry(Px(4000), Px(4550), Px(3200), Px(300));
  for (int i = 0; i < 3; ++i)
    chkStyle[i]->setGeometry(Px(120 + i * 1500), Px(4950), Px(1450), Px(300));
  Slider1->setGeometry(Px(4700), Px(4950), Px(2500), Px(300));
}

// The choice of signal matters: toggled also fires when code changes a box, as LoadOptions does,
// while clicked fires only for the user. The layout buttons use clicked, so ChooseStyle can check
// a button without calling itself again.
void frmPass::ConnectControls() {
  connect(cmdOK, &QPushButton::clicked, this, [this] { ClickOK(); });
  connect(chkHide, &QCheckBox::toggled, this, [this](bool on) {
    txtPass->setEchoMode(on ? QLineEdit::Password : QLineEdit::Normal);
    FocusPass();
  });
  connect(chkSound, &QCheckBox::clicked, this, [this] { FocusPass(); });
  for (int i = 0; i < 3; ++i)
    connect(optStyle[i], &QRadioButton::clicked, this, [this, i] { ChooseStyle(i); });
  connect(chkVBoard, &QPushButton::toggled, this, [this] { ClickVBoard(); });
  connect(chkStyle[0], &QCheckBox::toggled, this, [this] {
    Redraw();
    FocusPass();
  });
  connect(chkStyle[1], &QCheckBox::toggled, this, [this] {
    // The shuffle must come before the redraw, because CurrentLayout returns ScrambledLayout as
    // soon as the box is checked.
    ClickScramble();
    Redraw();
    FocusPass();
  });
  connect(chkStyle[2], &QCheckBox::toggled, this, [this](bool on) {
    Slider1->setEnabled(on);
    // Stops a countdown already running, so no key is typed after the option is switched off.
    if (!on) tmrMove->SetEnabled(false);
    Redraw();
    FocusPass();
  });
  connect(txtKeys, &QLineEdit::textChanged, this, [this] {
    if (optStyle[2]->isChecked()) ClickScramble();
    Redraw();
    // Gives the focus back to the layout box, not to the passphrase box, so the user can go on
    // editing the custom keys.
    if (txtKeys->isVisible() && txtKeys->isEnabled() && !loading_) txtKeys->setFocus();
  });
  connect(Slider1, &QSlider::valueChanged, this, [this](int v) { tmrMove->SetInterval(v); });
  for (int i = 0; i < 2; ++i)
    connect(chkChaf[i], &QCheckBox::toggled, this, [this, i] { ClickChaff(i); });
}

void frmPass::LoadOptions() {
  // While this is set, handlers fired by the assignments below leave the focus alone.
  loading_ = true;
  passkb::Options o = passkb::LoadOptions();
  txtKeys->setText(passkb::kQwerty);
  // Qwerty is chosen first even when another style was saved, because Custom does not set
  // BaseLayout and would leave it empty. ChooseStyle also changes Stagger and Scramble, so their
  // saved values are applied after it.
  ChooseStyle(0);
  if (o.style != 0) ChooseStyle(o.style);
  // The custom keys must be in place before Scramble is checked below, since checking it shuffles
  // the layout as it stands at that moment.
  txtKeys->setText(Q(o.customKeys));
  chkStyle[0]->setChecked(o.stagger);
  chkStyle[1]->setChecked(o.scramble);
  chkStyle[2]->setChecked(o.autoClick);
  // A delay of 0 keeps the slider at 200. The slider limits other values to 100..2000, so 50
  // becomes 100, and the timer then takes its interval from the slider, not from the saved number.
  if (o.delay != 0) Slider1->setValue(o.delay);
  tmrMove->SetInterval(Slider1->value());
  Slider1->setEnabled(o.autoClick);
  chkVBoard->setChecked(o.vboard);
  // Called directly because setChecked emits nothing when the state stays the same, and a saved
  // "off" would leave the keyboard visible.
  ClickVBoard();
  chkHide->setChecked(o.hide);
  txtPass->setEchoMode(o.hide ? QLineEdit::Password : QLineEdit::Normal);
  // Raised for one line so that restoring the option shows no message, then lowered so the user
  // still sees it on switching chaff on. Filter Chaff is restored afterwards because switching
  // generation on checks it.
  ChaffNoticeShown = true;
  chkChaf[0]->setChecked(o.generateChaff);
  ChaffNoticeShown = false;
  chkChaf[1]->setChecked(o.filterChaff);
  chkSound->setChecked(o.sound);
  loading_ = false;
}

void frmPass::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  txtPass->setFocus();
}

std::string frmPass::CurrentLayout() const {
  if (chkStyle[1]->isChecked()) return ScrambledLayout;
  return optStyle[2]->isChecked() ? U(txtKeys->text()) : BaseLayout;
}

void frmPass::Redraw() {
  lblKB->setText(Q(ReplaceAll(passkb::KeyboardCaption(CurrentLayout(), chkStyle[0]->isChecked()),
                              "\r\n", "\n")));
}

// Does nothing while the box is hidden or the options are loading, so any handler may call it.
void frmPass::FocusPass() {
  if (txtPass->isVisible() && !loading_) txtPass->setFocus();
}

// Qwerty turns Stagger on and Scramble off, Plain turns both off, and Custom leaves both boxes and
// BaseLayout alone. The text box for custom keys is enabled for index 2 only.
void frmPass::ChooseStyle(int index) {
  optStyle[index]->setChecked(true);
  if (index == 0) {
    BaseLayout = passkb::kQwerty;
    chkStyle[0]->setChecked(true);
    chkStyle[1]->setChecked(false);
  } else if (index == 1) {
    BaseLayout = passkb::kPlain;
    chkStyle[0]->setChecked(false);
    chkStyle[1]->setChecked(false);
  }
  txtKeys->setEnabled(index == 2);
  Redraw();
  FocusPass();
}

void frmPass::PlaceSpace(int twips) { lblSpace->move(Px(twips), lblSpace->y()); }

// Makes a new shuffle on each call with Scramble on. It is kept apart from Redraw so that keys
// stay where they are between drawing and pressing. With Scramble off it only puts the space bar
// back in its place.
void frmPass::ClickScramble() {
  if (!chkStyle[1]->isChecked()) {
    PlaceSpace(passkb::kSpaceLeft);
    return;
  }
  PlaceSpace(passkb::ScrambledSpaceLeft());
  std::string layout = optStyle[2]->isChecked() ? U(txtKeys->text()) : BaseLayout;
  // Assignment may take over another buffer instead of writing over the old one, so the old
  // shuffle is overwritten first.
  Overwrite(ScrambledLayout);
  ScrambledLayout = passkb::ScrambleLayout(layout);
}

void frmPass::ClickVBoard() {
  // The keyboard shows what it types only as the box does: hidden typing stays as it is.
  const bool on = chkVBoard->isChecked();
  for (QWidget* w : {static_cast<QWidget*>(lblKB), static_cast<QWidget*>(lblSpace),
                     static_cast<QWidget*>(txtKeys), static_cast<QWidget*>(Slider1)})
    w->setVisible(on);
  for (int i = 0; i < 3; ++i) {
    optStyle[i]->setVisible(on);
    chkStyle[i]->setVisible(on);
  }
  if (on)
    setFixedSize(Px(passkb::kFullWidth), Px(passkb::kFullHeight));
  else
    setFixedSize(Px(passkb::kSmallWidth), Px(passkb::kSmallHeight));
  Redraw();
  FocusPass();
}

void frmPass::ClickChaff(int index) {
  if (index == 0) {
    // Disarmed before the message box opens, so a tick during it posts no decoys.
    ChaffArmed = false;
    if (chkChaf[0]->isChecked() && !ChaffNoticeShown) {
      MsgBox(Lang(LangId::GenerateChaffHelp) + "\r\r" + Lang(LangId::FilterChaffHelp) + "\r\r" +
                 Lang(LangId::TypeSlowlyWhileGenerateChaff),
             mb::OKOnly | mb::Information, Lang(LangId::Chaff));
      ChaffNoticeShown = true;
    }
    // Checking Filter Chaff can run this method again with index 1. That inner call starts the
    // timer too, which does no harm because both calls derive its state from the same box.
    if (chkChaf[0]->isChecked()) chkChaf[1]->setChecked(true);
  }
  tmrChaf->SetEnabled(chkChaf[0]->isChecked());
  FocusPass();
  // A click from code leaves the focus where it was: a box that kept it is armed again.
  if (txtPass->hasFocus()) ChaffArmed = true;
}

void frmPass::TypeText(const QString& text) {
  // A press where the row has no key types nothing, but like any key it replaces the
  // selection, beeps and brings the focus back to the box.
  txtPass->insert(text);
  if (chkStyle[2]->isChecked() && chkSound->isChecked()) QApplication::beep();
  txtPass->setFocus();
}

// A right press deletes one character when Auto-Click is on and chaff is off. In the other modes
// it types the shifted character of the key.
void frmPass::PressKeyboard(QPoint pos, Qt::MouseButton button, Qt::KeyboardModifiers mods) {
  if (button == Qt::RightButton && !chkChaf[0]->isChecked() && chkStyle[2]->isChecked()) {
    if (txtPass->cursorPosition() == 0) return;
    txtPass->backspace();
    txtPass->setFocus();
    return;
  }
  // A middle press names no character of the key.
  if (button != Qt::LeftButton && button != Qt::RightButton) return;
  int shift = button == Qt::RightButton ? 1 : 0;
  // Shift, Ctrl and Alt each select the shifted character. They do not cancel out a right press,
  // so right plus Shift is still shifted.
  if (mods & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) shift = 1;
  std::string c = passkb::KeyAt(CurrentLayout(), pos.x(), pos.y(), CharWidth(), RowHeight(),
                                chkStyle[0]->isChecked(), shift);
  TypeText(Q(c));
}

void frmPass::PressSpace() { TypeText(" "); }

// Posts one decoy per tick and draws the wait until the next. The timer keeps running while
// disarmed, and such ticks do nothing.
void frmPass::ChaffTick() {
  if (!ChaffArmed) return;
  // The box takes at most 255 characters, and unfiltered decoys would fill it. At 250 it is left
  // alone, at 251 it is emptied. With the filter on, the user's text is never cleared here.
  if (!chkChaf[1]->isChecked() && txtPass->text().size() > 250) {
    Overwrite(txtPass);
    txtPass->clear();
  }
  passkb::Chaff c = passkb::DrawChaff();
  tmrChaf->SetInterval(c.nextIntervalMs);
  // Remembered before posting, because eventFilter compares the arriving key with it.
  PendingChaff = std::string(1, c.character);
  // The keystroke goes to the passphrase box itself, never through the system's keyboard.
  int key = std::toupper(static_cast<unsigned char>(c.character));
  QString text(QChar(static_cast<char16_t>(static_cast<unsigned char>(c.character))));
  // postEvent takes ownership of the event and delivers it later from the event loop, so it must
  // be on the heap and must not be deleted here.
  QCoreApplication::postEvent(txtPass, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
  QCoreApplication::postEvent(txtPass,
                              new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text));
  if (chkSound->isChecked()) QApplication::beep();
}

void frmPass::Hover(QPoint pos, bool overSpace, bool outside, Qt::KeyboardModifiers mods) {
  if (!chkStyle[2]->isChecked()) return;
  if (outside) {
    HoverX = HoverY = 0;
    tmrMove->SetEnabled(false);
    return;
  }
  // The sign records which label is meant: (40, 12) on the keyboard is kept as it is, on the space
  // bar it becomes (-40, -12). MoveTick reads the sign back, and 0 stands for nothing hovered.
  HoverX = overSpace ? -pos.x() : pos.x();
  HoverY = overSpace ? -pos.y() : pos.y();
  HoverShift = mods;
  // Switching off and on starts the wait again, so the tick comes only after the pointer has
  // rested for the whole interval.
  tmrMove->SetEnabled(false);
  tmrMove->SetEnabled(true);
}

// Switches its own timer off, so each rest of the pointer gives one tick. The position is
// remembered whether or not a key was typed, and the next tick is compared with it.
void frmPass::MoveTick() {
  tmrMove->SetEnabled(false);
  // Days become seconds, the unit of LastMoveTime: half a day gives 43200.
  const double now = SafeNow() * 86400.0;
  if (passkb::AutoClickFires(HoverX, HoverY, PrevHoverX, PrevHoverY, now - LastMoveTime, Px(100))) {
    if (HoverX > 0)
      PressKeyboard(QPoint(static_cast<int>(HoverX), static_cast<int>(HoverY)), Qt::LeftButton,
                    HoverShift);
    else
      PressSpace();
  }
  PrevHoverX = HoverX;
  PrevHoverY = HoverY;
  HoverX = HoverY = 0;
  LastMoveTime = now;
}

// Returning true swallows the event, so the watched control never sees it.
bool frmPass::eventFilter(QObject* watched, QEvent* event) {
  if (watched == txtPass) {
    if (event->type() == QEvent::FocusIn) ChaffArmed = true;
    if (event->type() == QEvent::FocusOut) ChaffArmed = false;
    if (event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        ClickOK();
        return true;
      }
      // Esc leaves before the decoy test and passes through the box to the dialog's keyPressEvent,
      // which rejects.
      if (key->key() == Qt::Key_Escape) return false;
      // TakeChaff stands first so that it runs for each key that gets here, even with the filter
      // off. A match is dropped before the box can insert it only when the filter is on.
      if (passkb::TakeChaff(PendingChaff, U(key->text())) && chkChaf[1]->isChecked()) return true;
    }
  }
  if ((watched == lblKB || watched == lblSpace) && event->type() == QEvent::MouseButtonPress) {
    auto* m = static_cast<QMouseEvent*>(event);
    if (watched == lblSpace)
      PressSpace();
    else
      PressKeyboard(m->position().toPoint(), m->button(), m->modifiers());
    return true;
  }
  if ((watched == lblKB || watched == lblSpace) && event->type() == QEvent::MouseMove) {
    auto* m = static_cast<QMouseEvent*>(event);
    Hover(m->position().toPoint(), watched == lblSpace, false, m->modifiers());
  }
  return QDialog::eventFilter(watched, event);
}

void frmPass::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    reject();
    return;
  }
  QDialog::keyPressEvent(event);
}

void frmPass::mouseMoveEvent(QMouseEvent* event) {
  // Over the window but off the keyboard: nothing is hovered.
  Hover(event->position().toPoint(), false, true, event->modifiers());
  QDialog::mouseMoveEvent(event);
}

// The text stays in the box because Ask reads it after exec has returned.
void frmPass::ClickOK() {
  accepted_ = true;
  tmrChaf->SetEnabled(false);
  tmrMove->SetEnabled(false);
  accept();
}

void frmPass::reject() {
  // Esc or the close box: the window is unloaded, and its box reads empty.
  accepted_ = false;
  tmrChaf->SetEnabled(false);
  tmrMove->SetEnabled(false);
  Overwrite(txtPass);
  txtPass->clear();
  QDialog::reject();
}

// The options must be collected and saved before the overwriting below, or the custom layout would
// be stored as a row of "@". Call it once the passphrase has been read, since the box is
// overwritten too.
void frmPass::Unload() {
  passkb::Options o;
  o.hide = chkHide->isChecked();
  o.customKeys = U(txtKeys->text());
  o.style = optStyle[1]->isChecked() ? 1 : optStyle[2]->isChecked() ? 2 : 0;
  o.stagger = chkStyle[0]->isChecked();
  o.scramble = chkStyle[1]->isChecked();
  o.autoClick = chkStyle[2]->isChecked();
  o.vboard = chkVBoard->isChecked();
  o.delay = Slider1->value();
  o.generateChaff = chkChaf[0]->isChecked();
  o.filterChaff = chkChaf[1]->isChecked();
  o.sound = chkSound->isChecked();
  passkb::SaveOptions(o);
  Overwrite(o.customKeys);
  tmrChaf->SetEnabled(false);
  tmrMove->SetEnabled(false);
  lblKB->setText(QString(lblKB->text().size(), '@'));
  Overwrite(BaseLayout);
  Overwrite(ScrambledLayout);
  Overwrite(txtKeys);
  Overwrite(txtPass);
  PendingChaff.clear();
}

std::string frmPass::Ask(const std::string& directions) {
  frmPass w;
  // The pair is replaced before the single "\r"; the other way round, "\r\n" would become two line
  // breaks.
  w.lblDirections->setText(Q(directions).replace("\r\n", "\n").replace('\r', '\n'));
  w.exec();
  // The result counts bytes, not characters: "é" is one character in the box and two bytes here.
  // After Esc it is empty.
  QByteArray bytes = w.Accepted() ? w.txtPass->text().toUtf8() : QByteArray();
  std::string typed(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  bytes.fill('@');
  w.Unload();
  return typed;
}

}  // namespace zvl
