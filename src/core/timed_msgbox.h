#pragma once
// The program's own message box: it can close itself after a count-down (so unattended runs
// go on), carry a check box, and bear any captions. The logic here is shared by the window
// (frmMsgTime) and by tests, which drive it without a display.
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "platform/timer.h"
#include "platform/ui.h"

namespace zvl {

// Shows the timed box and returns the position (1..3) of the button that ended it, or of the
// default button when the count-down ran out. `buttons` (a code 0..5) sets the captions when
// `caption1` is empty; else the three captions are taken as passed (empty hides a button).
// `seconds` 0: no count-down. `checkText` empty: no check box. `checkValue` (in and out) is
// the check box's state; `answered` is true when a button was clicked. `spare` has no effect.
int TimedMsgBox(const std::string& message, int spare, const std::string& title, int buttons,
                int defaultButton, int seconds, const std::string& caption1,
                const std::string& caption2, const std::string& caption3,
                const std::string& checkText, int& checkValue, bool& answered);
int TimedMsgBox(const std::string& message, int spare, const std::string& title, int buttons,
                int defaultButton, int seconds);

// The three captions for a button code ("&OK", ... ; empty for a missing button).
std::array<std::string, 3> TimedBoxCaptions(int buttons);

// The request as the box shows it: captions filled from the code when caption1 is empty, and
// the default button lowered to a shown one.
TimedBoxRequest PrepareTimedBox(const TimedBoxRequest& request);

// A default button's caption while counting down: its text before the first "[" (blanks
// trimmed), two blanks and "[n]".
std::string CountdownCaption(const std::string& caption, int secondsLeft);

// Geometry of the box in twips.
namespace twips {
constexpr int ButtonWidth = 1695, ButtonHeight = 375, CheckHeight = 225, LabelTop = 120;
constexpr int NarrowLabel = 10, WideLabel = 5892, MinLabelHeight = 1152;
}  // namespace twips

// The label's starting width: narrow (it then takes its text's width) for a short one-line
// message, else the wide, word-wrapped width.
int TimedBoxLabelWidth(const std::string& message);

struct TwipRect {
  int left = 0, top = 0, width = 0, height = 0;
};

struct TimedBoxLayout {
  int width = 0, height = 0;  // inner size of the window
  int left = 0, top = 0;      // position on the screen
  TwipRect label, check;
  std::array<TwipRect, 3> buttons;
};

// Lays the box out around a label of the given size (twips) for a screen of the given size.
TimedBoxLayout LayoutTimedBox(int labelWidth, int labelHeight, bool hasCheck,
                              const std::array<bool, 3>& shown, int screenWidth, int screenHeight);

// The state of one shown box: captions, default, the count-down on tmrTime, and the answer.
// The window shows it and forwards clicks and keys; the model asks it through its View.
class TimedBoxModel {
 public:
  // What the model asks of the window that shows it.
  class View {
   public:
    virtual ~View() = default;
    virtual void Refresh() = 0;  // the captions changed
    virtual void Hide() = 0;     // the box is done: end the modal show
  };

  TimedBoxModel(const TimedBoxRequest& request, TimerBackend* timers);
  TimedBoxModel(const TimedBoxModel&) = delete;
  TimedBoxModel& operator=(const TimedBoxModel&) = delete;

  const TimedBoxRequest& Request() const { return request_; }
  const std::string& Caption(int index) const { return captions_[index]; }
  bool Shown(int index) const { return !captions_[index].empty(); }
  int ShownCount() const;
  int DefaultIndex() const { return request_.defaultButton - 1; }
  bool HasCheck() const { return !request_.checkText.empty(); }

  // Arms the count-down (first tick after 50 ms, then every second).
  void Start();
  void Click(int index);
  // Esc: the count-down stops where it stands; the box waits for a click.
  void StopCountdown();
  bool CountingDown() const { return tmrTime.Enabled(); }
  int SecondsLeft() const;
  bool Closed() const { return closed_; }

  int checkValue = 0;
  TimedBoxAnswer Answer() const;

  // nullptr: no window shows the model.
  void SetView(View* view);

 private:
  void Tick();
  void Hide();
  TimedBoxRequest request_;
  std::array<std::string, 3> captions_;
  int chosen_;            // the window's Tag: the default, then the clicked button
  bool clicked_ = false;  // the Tag of cmdTime(0)
  bool closed_ = false;
  View* view_;
  Timer tmrTime;
};

}  // namespace zvl
