#pragma once
#include <QDialog>
#include <array>
#include <memory>

#include "core/timed_msgbox.h"
#include "platform/ui.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace zvl {

class QtTimerBackend;

// The timed message box: a message, up to three buttons, an optional check box and a
// count-down on the default button that closes the box when it runs out. The logic lives in
// TimedBoxModel; this window shows it and forwards clicks and keys. Esc stops the count-down;
// the close box is refused, so the box ends only by a button or the count-down.
class frmMsgTime : public QDialog, private TimedBoxModel::View {
  Q_OBJECT
 public:
  explicit frmMsgTime(const TimedBoxRequest& request, QWidget* parent = nullptr);
  ~frmMsgTime() override;

  // Shows a box modally and returns its answer; unloadedFromOutside when the window was
  // destroyed while shown.
  static TimedBoxAnswer Run(const TimedBoxRequest& request);

  TimedBoxModel& Model() { return *model_; }
  TimedBoxAnswer Answer() const;

  QLabel* lblMsg = nullptr;
  std::array<QPushButton*, 3> cmdTime{};
  QCheckBox* chkTime = nullptr;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void reject() override;

 private:
  // The model's view: the captions again, or the end of the modal show.
  void Refresh() override { SyncCaptions(); }
  void Hide() override { done(0); }
  void SyncCaptions();
  void SizeLabel();
  void LayOut();
  int Px(int twips) const;
  int Twips(int px) const;

  std::unique_ptr<QtTimerBackend> ownTimers_;  // when the program has installed none
  std::unique_ptr<TimedBoxModel> model_;
  int labelWidthTwips_ = 0;
  bool layingOut_ = false;
};

}  // namespace zvl
