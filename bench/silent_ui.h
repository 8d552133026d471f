#pragma once
// A Ui for the benchmarks: nothing is shown, every message box gets one fixed answer and is
// counted (a question where none is expected shows up as a wrong count).
#include <string>

#include "platform/ui.h"

namespace zvl::bench {

class SilentUi : public NullUi {
 public:
  explicit SilentUi(int answer) : NullUi(answer) {}
  int asked = 0;
  int MsgBox(const std::string& text, int style, const std::string& title) override {
    ++asked;
    return NullUi::MsgBox(text, style, title);
  }
  TimedBoxAnswer TimedMsgBox(const TimedBoxRequest&) override { return {}; }
};

}  // namespace zvl::bench
