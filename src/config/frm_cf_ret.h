#pragma once
#include <array>

#include "config/qt_config_dialog.h"
#include "config/retrieval_settings.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace zvl {

// The retrieval settings dialog: mail and templates folders, the viewer's date pattern with
// its preview and the options on "Options"; the anti-spam filters and From aliases on
// "Filters". OK stores section 4 of Cnf and runs the check for "Ret"; the dialog then closes
// whatever the check found.
class frmCfRet : public ConfigDialog {
  Q_OBJECT
 public:
  explicit frmCfRet(QWidget* parent = nullptr);

  RetrievalSettings Values() const;
  void ShowPreview();

  std::array<QLineEdit*, 2> txtFolder{};     // txtOpt(0), (1)
  std::array<QPlainTextEdit*, 2> txtList{};  // txtOpt(2), (3)
  QComboBox* cboOpt = nullptr;               // cboOpt(0)
  QLabel* lblDate = nullptr;
  std::array<QCheckBox*, 7> chkOpt{};

  bool ApplyControls() override;

 private:
  void BuildOptions(QWidget* page);
  void BuildFilters(QWidget* page);
  void Load();
  void OptionClicked(int index);
};

}  // namespace zvl
