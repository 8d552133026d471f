#pragma once
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui.h"

namespace zvl::test {

// A timed box's answer: the user clicked `button` (with the check box as `check`).
inline TimedBoxAnswer Click(int button, int check = 0) { return {button, true, check, false}; }

// Answers the Ui's questions from a script and records what was asked.
// Anything asked with no scripted answer left gets the neutral answer (Cancel, empty).
class ScriptedUi : public Ui {
 public:
  struct Asked {
    // "MsgBox", "TimedMsgBox", "InputBox", "ChooseFile", "ChooseFolder" (both folder
    // questions), "AskInput", "AskPassphrase"
    std::string kind;
    std::string text;
    std::string title;
    int style = 0;
    TimedBoxRequest timed;
    MultiInputRequest input;  // AskInput
    FolderRequest folder;     // FolderWindow
    FileChoiceRequest file;   // ChooseFile
  };

  // An answer of the multi-line input window; `height`/`width` 0 leave the request's size.
  struct InputWindowAnswer {
    bool ok = false;
    std::string text;
    std::vector<bool> ticked;
    long height = 0, width = 0;
  };

  std::deque<int> msgBoxAnswers;
  std::deque<TimedBoxAnswer> timedAnswers;
  std::deque<std::pair<bool, std::string>> inputAnswers;
  std::deque<std::string> fileAnswers;
  std::deque<int> filterAnswers;          // ChooseFileAndFilter; none left: the request's own
  std::deque<std::string> folderAnswers;  // ChooseFolder and FolderWindow
  std::deque<InputWindowAnswer> inputWindowAnswers;
  std::deque<std::string> passphraseAnswers;
  std::vector<Asked> asked;
  struct DosError {
    std::string tag, message;
  };
  std::vector<DosError> dosErrors;
  std::function<void(const std::string& tag, const std::string& message)> onDosError;

  int MsgBox(const std::string& text, int style, const std::string& title) override;
  TimedBoxAnswer TimedMsgBox(const TimedBoxRequest& request) override;
  bool InputBox(const std::string& prompt, const std::string& title, std::string& value) override;
  std::string ChooseFile(const FileChoiceRequest& request) override;
  FileChoiceAnswer ChooseFileAndFilter(const FileChoiceRequest& request) override;
  std::string ChooseFolder(const std::string& title, const std::string& initialFolder) override;
  MultiInputAnswer AskInput(MultiInputRequest& request) override;
  // Takes the next folder answer; the request's `accept` is asked, as the window's OK asks it,
  // and a refused answer counts as a cancel.
  std::string FolderWindow(FolderRequest& request) override;
  std::string AskPassphrase(const std::string& directions) override;
  // Recorded in dosErrors, apart from the questions, and handed to onDosError when set.
  void ShowDosError(const std::string& tag, const std::string& message,
                    const std::string& title) override;

  // How many questions of that kind were asked.
  int Count(const std::string& kind) const;
  // The texts of the questions of that kind, in the order asked.
  std::vector<std::string> Texts(const std::string& kind) const;
};

}  // namespace zvl::test
