#pragma once
#include <QWidget>

#include "platform/ui.h"

namespace zvl {

// The program's answers to the Ui questions: real dialogs.
class QtUi : public Ui {
 public:
  int MsgBox(const std::string& text, int style, const std::string& title) override;
  TimedBoxAnswer TimedMsgBox(const TimedBoxRequest& request) override;
  bool InputBox(const std::string& prompt, const std::string& title, std::string& value) override;
  std::string ChooseFile(const FileChoiceRequest& request) override;
  std::string ChooseFolder(const std::string& title, const std::string& initialFolder) override;
};

}  // namespace zvl
