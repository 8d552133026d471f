#pragma once
#include <QDialog>
#include <array>

#include "pgp/key_chooser.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace zvl {

// The key chooser of our pgp program's back end. Shows a KeyChooserModel (which outlives the
// window: list, Details, history and place are kept between choices) and forwards the user's
// actions to it.
class frmKeys : public QDialog, private KeyChooserModel::View {
  Q_OBJECT
 public:
  explicit frmKeys(KeyChooserModel& model, QWidget* parent = nullptr);
  ~frmKeys() override;

  // Shows the model again.
  void Refresh() override;

  QLabel* lblUserID = nullptr;
  QComboBox* cboID = nullptr;
  QListWidget* lstKeys = nullptr;
  QLabel* lblKeys = nullptr;
  QCheckBox* chkDetails = nullptr;
  QPushButton* cmdRead = nullptr;
  std::array<QPushButton*, 2> cmdOK{};  // OK, Cancel

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The rest of the model's view.
  void Hide() override;
  void FocusCombo() override;
  // OK, Enter or a double click: the combo box's text is the result.
  void Confirm();
  void TakeSelection();
  void KeepPlace();
  int Px(long twips) const;
  long Twips(int px) const;

  KeyChooserModel& model_;
  bool refreshing_ = false;
  bool closing_ = false;
};

}  // namespace zvl
