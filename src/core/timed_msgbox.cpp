/*
 * Works out the captions, layout, countdown and answer of a message box, apart from the window
 * that draws it. TimedMsgBox packs its arguments, has PrepareTimedBox settle captions and default
 * button, and passes the request to the installed Ui. TimedBoxModel runs one box: Start arms the
 * timer, Tick counts down in the default button's caption, and a click or the end of the count
 * closes it through Hide. Answer then tells the two endings apart.
 */
#include "core/timed_msgbox.h"

#include <algorithm>

#include "core/state.h"
#include "core/util_text.h"

namespace zvl {

// An empty caption marks a button that is not shown; an unknown code gives OK alone.
std::array<std::string, 3> TimedBoxCaptions(int buttons) {
  switch (buttons) {
    case 1: return {"&OK", "&Cancel", ""};
    case 2: return {"&Abort", "&Retry", "&Ignore"};
    case 3: return {"&Yes", "&No", "&Cancel"};
    case 4: return {"&Yes", "&No", ""};
    case 5: return {"&Retry", "&Cancel", ""};
    default: return {"&OK", "", ""};
  }
}

// Captions are filled in as a set, only when the first is empty. Preparing a request twice changes
// nothing more, which matters because TimedMsgBox and the TimedBoxModel constructor both do it.
TimedBoxRequest PrepareTimedBox(const TimedBoxRequest& request) {
  TimedBoxRequest r = request;
  if (r.caption1.empty()) {
    auto c = TimedBoxCaptions(r.buttons);
    r.caption1 = c[0];
    r.caption2 = c[1];
    r.caption3 = c[2];
  }
  const std::array<bool, 3> shown{!r.caption1.empty(), !r.caption2.empty(), !r.caption3.empty()};
  // A default on a hidden button moves down to the last shown button before it (code 4 with
  // default 3 gives No), else to the first shown one.
  int d = std::clamp(r.defaultButton, 1, 3) - 1;
  while (d > 0 && !shown[d]) --d;
  if (!shown[d])
    for (int i = 0; i < 3; ++i)
      if (shown[i]) {
        d = i;
        break;
      }
  r.defaultButton = d + 1;
  return r;
}

std::string CountdownCaption(const std::string& caption, int secondsLeft) {
  // The added "[" makes sure there is a mark to cut at, so a new count replaces the old one: "&OK
  // [10]" with 9 left becomes "&OK  [9]".
  return Trim(LeftOf(caption + "[", "[")) + "  [" + std::to_string(secondsLeft) + "]";
}

int TimedBoxLabelWidth(const std::string& message) {
  std::size_t chars = 0;  // characters, not bytes: the text is UTF-8
  for (char c : message) chars += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  bool shortText = chars < 50 && message.find("\r\n") == std::string::npos;
  return shortText ? twips::NarrowLabel : twips::WideLabel;
}

TimedBoxLayout LayoutTimedBox(int labelWidth, int labelHeight, bool hasCheck,
                              const std::array<bool, 3>& shown, int screenWidth, int screenHeight) {
  TimedBoxLayout l;
  const int below = hasCheck ? 1092 : 852;  // inner height beside the label
  labelHeight = std::max(labelHeight, twips::MinLabelHeight);
  l.width = std::max(labelWidth + 432, 5280 + 432);
  // The screen limit comes after the minimum width, so on a narrow screen it wins.
  l.width = std::min(l.width, screenWidth - 500);
  l.height = labelHeight + below;
  const int maxHeight = screenHeight - 750 - 444;  // less the caption bar and borders
  // A box too tall for the screen takes the loss from its label, keeping the button room. With a
  // screen height of 7200, no check box and a label of 6000, the height drops from 6852 to 6006
  // and the label to 5154.
  if (l.height > maxHeight) {
    l.height = maxHeight;
    labelHeight = std::max(l.height - below, 0);
  }
  l.label = {(l.width - labelWidth) / 2, twips::LabelTop, labelWidth, labelHeight};
  const int buttonTop = l.height - (hasCheck ? 768 : 528);
  const int centre = l.width / 2;
  const int bw = twips::ButtonWidth;
  int count = static_cast<int>(std::count(shown.begin(), shown.end(), true));
  // Two buttons stand 384 either side of the centre; three have their centres 1920 apart.
  std::array<int, 3> lefts{};
  if (count == 1)
    lefts = {centre - bw / 2, centre - bw / 2, centre - bw / 2};
  else if (count == 2)
    lefts = {centre - 384 - bw, centre + 384, centre + 384};
  else
    lefts = {centre - bw / 2 - 1920, centre - bw / 2, centre - bw / 2 + 1920};
  // Shown buttons take the slots from the left in their order.
  int slot = 0;
  for (int i = 0; i < 3; ++i) {
    if (!shown[i]) continue;
    l.buttons[i] = {lefts[slot++], buttonTop, bw, twips::ButtonHeight};
  }
  l.check = {l.label.left, l.height - 252, std::max(labelWidth, 3000), twips::CheckHeight};
  l.left = (screenWidth - l.width) / 2;
  l.top = (screenHeight - l.height) / 2;
  return l;
}

namespace {

// The view of a box no window shows.
class NoTimedBoxView final : public TimedBoxModel::View {
 public:
  void Refresh() override {}
  void Hide() override {}
};

TimedBoxModel::View& NoView() {
  static NoTimedBoxView none;
  return none;
}

}  // namespace

// The choice starts at the default button, so a box that closes without a click answers with it.
// request_ must be initialised before captions_ and chosen_, which read it.
TimedBoxModel::TimedBoxModel(const TimedBoxRequest& request, TimerBackend* timers)
    : request_(PrepareTimedBox(request)),
      captions_{request_.caption1, request_.caption2, request_.caption3},
      chosen_(request_.defaultButton - 1),
      view_(&NoView()),
      tmrTime(timers, [this] { Tick(); }) {
  checkValue = request_.checkValue;
}

// Null brings back the empty view, so Tick and Hide can call view_ without a check.
void TimedBoxModel::SetView(View* view) { view_ = view ? view : &NoView(); }

int TimedBoxModel::ShownCount() const {
  int n = 0;
  for (int i = 0; i < 3; ++i) n += Shown(i);
  return n;
}

// Zero seconds means no countdown. Otherwise the Tag starts one too high because the first tick,
// after 50 ms, already takes one off: 10 seconds stores "11", shows [10] almost at once and closes
// about ten seconds later.
void TimedBoxModel::Start() {
  if (request_.seconds == 0) return;
  tmrTime.Tag = std::to_string(request_.seconds + 1);
  tmrTime.SetInterval(50);
  tmrTime.SetEnabled(true);
}

int TimedBoxModel::SecondsLeft() const { return static_cast<int>(SafeVal(tmrTime.Tag)); }

void TimedBoxModel::Tick() {
  if (tmrTime.Interval() != 1000) tmrTime.SetInterval(1000);
  int n = SecondsLeft() - 1;
  tmrTime.Tag = std::to_string(n);
  int d = DefaultIndex();
  captions_[d] = CountdownCaption(captions_[d], n);
  view_->Refresh();
  if (n <= 0) Hide();
}

void TimedBoxModel::Click(int index) {
  // Once the box is closed a late click is ignored, so it cannot change the answer.
  if (closed_ || index < 0 || index > 2 || !Shown(index)) return;
  chosen_ = index;
  clicked_ = true;
  Hide();
}

void TimedBoxModel::StopCountdown() { tmrTime.SetEnabled(false); }

void TimedBoxModel::Hide() {
  // The timer is stopped and closed_ set before the view is told, so events it lets run find the
  // box already finished.
  tmrTime.SetEnabled(false);
  closed_ = true;
  view_->Hide();
}

TimedBoxAnswer TimedBoxModel::Answer() const {
  TimedBoxAnswer a;
  a.button = chosen_ + 1;
  a.answered = clicked_;
  a.checkValue = checkValue;
  return a;
}

int TimedMsgBox(const std::string& message, int /*spare*/, const std::string& title, int buttons,
                int defaultButton, int seconds, const std::string& caption1,
                const std::string& caption2, const std::string& caption3,
                const std::string& checkText, int& checkValue, bool& answered) {
  TimedBoxRequest r;
  r.message = message;
  r.title = title;
  r.buttons = buttons;
  r.defaultButton = defaultButton;
  r.seconds = seconds;
  r.caption1 = caption1;
  r.caption2 = caption2;
  r.caption3 = caption3;
  r.checkText = checkText;
  r.checkValue = checkValue;
  Ui* ui = St().ui;
  // With no Ui the default is returned, and checkValue and answered keep the caller's values, as
  // they do when the box is unloaded from outside.
  if (!ui) return defaultButton;
  // The Ui sees the box as it will stand: captions filled in and the default on a shown button.
  TimedBoxAnswer a = ui->TimedMsgBox(PrepareTimedBox(r));
  PumpEvents();
  if (a.unloadedFromOutside) return defaultButton;
  checkValue = a.checkValue;
  answered = a.answered;
  return a.button;
}

// The short form drops the answered flag, so its caller cannot tell a run-out countdown from a
// click on the default button.
int TimedMsgBox(const std::string& message, int spare, const std::string& title, int buttons,
                int defaultButton, int seconds) {
  int check = 0;
  bool answered = false;
  return TimedMsgBox(message, spare, title, buttons, defaultButton, seconds, "", "", "", "", check,
                     answered);
}

}  // namespace zvl
