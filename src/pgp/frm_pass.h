#pragma once
#include <QDialog>
#include <memory>
#include <string>

#include "pgp/pass_keyboard.h"
#include "platform/timer.h"

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;

namespace zvl {

class QtTimerBackend;

// "PGP Passphrase Entry": the window in which every PGP passphrase is typed. Besides the
// passphrase box it offers hidden typing, an on-screen keyboard (clicked, or typed by resting
// the pointer on a key, its keys optionally shuffled) and chaff: random keystrokes posted to
// the passphrase box itself while it has the focus, and filtered out of it again. Its options
// are kept in PData. OK (the button, or Enter in the box) hides the window with the text still
// in the box; Esc or closing unloads it, and the caller reads an empty passphrase.
class frmPass : public QDialog {
  Q_OBJECT
 public:
  explicit frmPass(QWidget* parent = nullptr);
  ~frmPass() override;

  // Shows the window modally with the directions and returns what was typed (empty after Esc
  // or closing). The box is overwritten with "@" and the window unloaded before it returns.
  static std::string Ask(const std::string& directions);

  // Saves the options and overwrites the keyboard's texts (on every unload).
  void Unload();
  // The layout in use: Custom's text, else the built-in one; the shuffled one with Scramble.
  std::string CurrentLayout() const;
  void Redraw();
  // A press on the keyboard at a pixel position of lblKB, or on the space bar.
  void PressKeyboard(QPoint pos, Qt::MouseButton button, Qt::KeyboardModifiers mods);
  void PressSpace();
  void ChaffTick();
  void MoveTick();
  bool Accepted() const { return accepted_; }

  QLabel* lblDirections = nullptr;
  QLabel* lblPass1 = nullptr;
  QLineEdit* txtPass = nullptr;
  QPushButton* cmdOK = nullptr;
  QCheckBox* chkHide = nullptr;
  QCheckBox* chkSound = nullptr;
  QCheckBox* chkChaf[2] = {nullptr, nullptr};
  QPushButton* chkVBoard = nullptr;
  QLabel* lblKB = nullptr;
  QLabel* lblSpace = nullptr;
  QRadioButton* optStyle[3] = {nullptr, nullptr, nullptr};
  QLineEdit* txtKeys = nullptr;
  QCheckBox* chkStyle[3] = {nullptr, nullptr, nullptr};
  QSlider* Slider1 = nullptr;

  std::string BaseLayout;
  std::string ScrambledLayout;
  std::string PendingChaff;
  bool ChaffArmed = false;
  bool ChaffNoticeShown = false;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void showEvent(QShowEvent* event) override;
 public slots:
  void reject() override;

 private:
  void Build();
  void BuildEntryPanel();
  void BuildKeyboardPanel();
  void ConnectControls();
  void LoadOptions();
  void ClickOK();
  void ChooseStyle(int index);
  void ClickScramble();
  void ClickChaff(int index);
  void ClickVBoard();
  void FocusPass();
  void TypeText(const QString& text);
  void Hover(QPoint pos, bool overSpace, bool outside, Qt::KeyboardModifiers mods);
  void PlaceSpace(int twips);
  int Px(double twips) const;
  double CharWidth() const;
  double RowHeight() const;

  std::unique_ptr<QtTimerBackend> ownTimers_;  // when the program has installed none
  std::unique_ptr<Timer> tmrChaf, tmrMove;
  bool accepted_ = false;
  bool loading_ = false;
  double HoverX = 0, HoverY = 0, PrevHoverX = 0, PrevHoverY = 0;
  Qt::KeyboardModifiers HoverShift = Qt::NoModifier;
  double LastMoveTime = 0;  // seconds
};

}  // namespace zvl
