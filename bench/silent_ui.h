#pragma once
// A Ui for the benchmarks: nothing is shown, every message box gets one fixed answer and is
// counted (a question where none is expected shows up as a wrong count).
#include <string>

#include "platform/ui.h"

namespace zvl::bench {

class SilentUi : public Ui {
 public:
  explicit SilentUi(int answer) : answer_(answer) {}
  int asked = 0;
  int MsgBox(const std::string&, int, const std::string&) override { return ++asked, answer_; }
  TimedBoxAnswer TimedMsgBox(const TimedBoxRequest&) override { return {}; }
  bool InputBox(const std::string&, const std::string&, std::string&) override { return false; }
  std::string ChooseFile(const FileChoiceRequest&) override { return {}; }
  std::string ChooseFolder(const std::string&, const std::string&) override { return {}; }
  MultiInputAnswer AskInput(MultiInputRequest&) override { return {}; }
  std::string FolderWindow(FolderRequest&) override { return {}; }
  std::string AskPassphrase(const std::string&) override { return {}; }

 private:
  int answer_;
};

}  // namespace zvl::bench
