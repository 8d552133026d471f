#pragma once
#include <QString>
#include <QStringList>
#include <QWidget>

#include "core/passphrase_window.h"
#include "platform/ui.h"

namespace zvl {

// The program's answers to the Ui questions: real dialogs.
class QtUi : public Ui {
 public:
  // Passphrases are asked in a plain dialog with hidden typing.
  QtUi();
  // Passphrases are asked in `passphraseWindow` (the PGP layer's, QtPassphraseWindow), which
  // outlives the Ui.
  explicit QtUi(PassphraseWindow& passphraseWindow) : passphraseWindow_(&passphraseWindow) {}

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

 private:
  PassphraseWindow* passphraseWindow_;
};

// The filters of a file dialog from the stored form "desc|pattern|desc|pattern": one
// "desc (pattern pattern)" entry per pair, ";" between patterns becoming a blank and "*.*"
// every file.
QStringList QtFileFilters(const std::string& filter);

}  // namespace zvl
