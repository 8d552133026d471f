#pragma once
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

#include "platform/ui.h"

namespace zvl {

// The program's answers to the Ui questions: real dialogs.
class QtUi : public Ui {
 public:
  int MsgBox(const std::string& text, int style, const std::string& title) override;
  TimedBoxAnswer TimedMsgBox(const TimedBoxRequest& request) override;
  bool InputBox(const std::string& prompt, const std::string& title, std::string& value) override;
  std::string ChooseFile(const FileChoiceRequest& request) override;
  FileChoiceAnswer ChooseFileAndFilter(const FileChoiceRequest& request) override;
  std::string ChooseFolder(const std::string& title, const std::string& initialFolder) override;
  MultiInputAnswer AskInput(MultiInputRequest& request) override;
  std::string FolderWindow(FolderRequest& request) override;
  std::string AskPassphrase(const std::string& directions) override;
  // The DOS error window (frmDOSError), modal.
  void ShowDosError(const std::string& tag, const std::string& message,
                    const std::string& title) override;

  // The passphrase window (frmPass of the PGP layer), installed by the program
  // (InstallPassphraseWindow); unset, a plain dialog with hidden typing asks.
  std::function<std::string(const std::string& directions)> passphraseWindow;
};

// The filters of a file dialog from the stored form "desc|pattern|desc|pattern": one
// "desc (pattern pattern)" entry per pair, ";" between patterns becoming a blank and "*.*"
// every file.
QStringList QtFileFilters(const std::string& filter);

}  // namespace zvl
