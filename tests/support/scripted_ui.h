#pragma once
#include <deque>
#include <string>
#include <vector>

#include "platform/ui.h"

namespace zvl::test {

// Answers the Ui's questions from a script and records what was asked.
// Anything asked with no scripted answer left gets the neutral answer (Cancel, empty).
class ScriptedUi : public Ui {
 public:
  struct Asked {
    std::string kind;  // "MsgBox", "TimedMsgBox", "InputBox", "ChooseFile", "ChooseFolder"
    std::string text;
    std::string title;
    int style = 0;
    TimedBoxRequest timed;
  };

  std::deque<int> msgBoxAnswers;
  std::deque<TimedBoxAnswer> timedAnswers;
  std::deque<std::pair<bool, std::string>> inputAnswers;
  std::deque<std::string> fileAnswers;
  std::deque<std::string> folderAnswers;
  std::vector<Asked> asked;

  int MsgBox(const std::string& text, int style, const std::string& title) override;
  TimedBoxAnswer TimedMsgBox(const TimedBoxRequest& request) override;
  bool InputBox(const std::string& prompt, const std::string& title, std::string& value) override;
  std::string ChooseFile(const FileChoiceRequest& request) override;
  std::string ChooseFolder(const std::string& title, const std::string& initialFolder) override;

  // How many questions of that kind were asked.
  int Count(const std::string& kind) const;
};

}  // namespace zvl::test
