#pragma once
#include <QString>
#include <array>
#include <string>

#include "config/qt_config_dialog.h"
#include "config/remailer_settings.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;

namespace zvl {

// The remailer settings dialog: the AUTO and RANDOM limits and remailer lists on "Auto", the
// Mixmaster set-up on "Mixmaster", the Mixmaster list and key ring on "Mix Keys" (acted on at
// once), the capability strings and the machine and chain information on "Capabilities". OK
// stores section 1 of Cnf, RString and PData(42) (these two only when the user changed them, so
// that a statistics refresh done while the dialog was open stays) and runs the check for
// "Remailers"; after a failed check the dialog shows the tables again, as the check left them.
class frmCfRmlr : public ConfigDialog {
  Q_OBJECT
 public:
  explicit frmCfRmlr(QWidget* parent = nullptr);

  RemailerSettings Values() const;
  void Show(const RemailerSettings& s);
  MixFiles Files() const;

  // The Click of cmdEdit(i): 0 the Mixmaster configuration file, 1 the list, 2 the key ring.
  void EditClicked(int index);
  void DefaultsClicked();
  void AdvancedClicked();
  // The "Mix Keys" page: loading it, showing a key, Add / Update (0) and Remove (1).
  void LoadKeysPage();
  void ShowKey();
  void AddClicked(int index);

  // txtRmlr(0..12); (3) and (4) are the multi-line lists in txtList.
  std::array<QLineEdit*, 13> txtRmlr{};
  std::array<QPlainTextEdit*, 2> txtList{};
  std::array<QComboBox*, 2> cboRmlr{};
  std::array<QCheckBox*, 2> chkRmlr{};
  std::array<QCheckBox*, 2> chkRefresh{};
  QCheckBox* chkAdvanced = nullptr;
  QPushButton* cmdDefaults = nullptr;
  std::array<QPushButton*, 3> cmdEdit{};
  QPlainTextEdit* txtCaps = nullptr;
  QPlainTextEdit* txtMachine = nullptr;
  QListWidget* lstMix = nullptr;
  QLabel* lblType2 = nullptr;
  QLabel* lblPubring = nullptr;
  QPlainTextEdit* txtMixKey = nullptr;
  std::array<QPushButton*, 2> cmdAdd{};

  bool ApplyControls() override;
  void AfterFailedCheck() override;

 protected:
  void TabChanged(int from, int to) override;

 private:
  void BuildAuto(QWidget* page);
  void BuildMix(QWidget* page);
  void BuildKeys(QWidget* page);
  void BuildCaps(QWidget* page);
  void Load();
  void EnableKeyButtons(bool list, bool remove);
  std::array<QLabel*, 4> advancedLabels_{};
  QLabel* listLabel_ = nullptr;
  // The capability and machine boxes as last filled from the tables.
  QString shownCaps_, shownMachine_;
};

}  // namespace zvl
