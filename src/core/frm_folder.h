#pragma once
#include <QDialog>
#include <QElapsedTimer>

#include "platform/ui.h"

class QComboBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace zvl {

// "Select Folder": the window of ChooseFolder. The combo box holds the folder being chosen
// (typed, or picked from the recent folders in its list); the folder list below shows the
// sub-folders of the folder in view (a click opens one, a second press within 0.4 s acts as
// OK) and the file list its files, for display only. Drive letters do not exist here, so
// there is no drive list: a path starting with "/" stands on the file system's root.
class frmFolder : public QDialog {
  Q_OBJECT
 public:
  explicit frmFolder(QWidget* parent = nullptr);

  // Shows the window modally for the request (its position written back); the folder in the
  // combo box after OK, or the empty text.
  static std::string Run(FolderRequest& request);

  void Load(const FolderRequest& request);
  // Moves the folder list to the combo box's text, as on activation and on Enter.
  void GoToText();
  // The folder the folder list shows.
  QString Folder() const { return folder_; }
  void SetFolder(const QString& folder);
  void ClickOK();
  void ClickCancel();
  // A press on an entry of the folder list (index into it).
  void PressFolderEntry(int row);
  std::string Result() const { return result_; }

  QLabel* lblFolder = nullptr;
  QComboBox* cboFolder = nullptr;
  QListWidget* dirFolder = nullptr;
  QListWidget* filFolder = nullptr;
  QPushButton* cmdFolder[2] = {nullptr, nullptr};

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  int Px(long twips) const;
  long Twips(int px) const;
  void EnterInCombo();

  FolderRequest request_;
  QString folder_;
  std::string result_;
  bool accepted_ = false;
  int lastRow_ = -1;
  QElapsedTimer lastPress_;
};

}  // namespace zvl
