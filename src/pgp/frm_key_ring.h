#pragma once
#include <QDialog>
#include <array>

#include "pgp/key_choice.h"

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;

namespace zvl {

// The key ring window of the PGP library back end: the keys, their properties, copy, delete
// and find. Shows a KeyRingModel and forwards the user's actions to it.
class frmKeyRing : public QDialog, private KeyRingModel::View {
  Q_OBJECT
 public:
  explicit frmKeyRing(KeyRingModel& model, QWidget* parent = nullptr);
  ~frmKeyRing() override;

  // Shows the model again.
  void Refresh() override;

  QListWidget* List1 = nullptr;
  QLabel* lblMultiple = nullptr;
  std::array<QPushButton*, 2> cmdCopyKey{};
  QPushButton* cmdOK = nullptr;
  QPushButton* cmdCancel = nullptr;  // never shown
  QCheckBox* ckExportPrivate = nullptr;
  QGroupBox* Frame1 = nullptr;
  std::array<QLineEdit*, kPropCount> edProperties{};  // edFingerprint ... edValidity
  QMenu* mnuKey = nullptr;
  std::array<QAction*, 2> mnuCopyKey{};
  std::array<QAction*, 2> mnuFindKey{};

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The rest of the model's view.
  void Hide() override;
  void Beep() override;
  void FocusList() override;
  void BuildControls();
  void TakeSelection();
  void KeepPosition();
  int Px(long twips) const;

  KeyRingModel& model_;
  bool refreshing_ = false;
  bool activated_ = false;
};

}  // namespace zvl
