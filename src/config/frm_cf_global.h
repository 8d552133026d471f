#pragma once
#include <array>
#include <string>
#include <vector>

#include "config/global_settings.h"
#include "config/qt_config_dialog.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace zvl {

// The global settings dialog: folders, wipe command, DOS mode, font size, language and Secure
// Mode on "Program"; the PGP version, key preference and version text on "PGP"; the dial-up
// entry with a user name and password for each entry, the dial options and the programs to
// start on connect on "Dialer". OK stores section 0 of Cnf and its PData cells and runs the
// check for "Global"; a failed check keeps the dialog open.
class frmCfGlobal : public ConfigDialog {
  Q_OBJECT
 public:
  explicit frmCfGlobal(QWidget* parent = nullptr);

  GlobalSettings Values() const;
  // CommitEntryCredentials: the two boxes into the working list for the entry being edited.
  void CommitEntryCredentials();
  // The Click of cboEntry (also at load): commit, then show the selected entry's credentials.
  void EntryClicked();
  void BrowseClicked();

  std::array<QLineEdit*, 6> txtGlobal{};  // (0..2), (3) minutes, (5) version report; (4) below
  QPlainTextEdit* txtPrograms = nullptr;  // txtGlobal(4)
  std::array<QComboBox*, 4> cboGlobal{};
  QLabel* lblAlgorithm = nullptr;  // lblGlobal(8)
  QComboBox* cboLang = nullptr;
  QCheckBox* chkSecureMode = nullptr;
  QComboBox* cboEntry = nullptr;
  QLineEdit* txtUsername = nullptr;
  QLineEdit* txtPassword = nullptr;
  QCheckBox* chkDial = nullptr;
  QCheckBox* chkHangUp = nullptr;
  QPushButton* cmdBrowse = nullptr;

  std::string credentials;  // the Tag of txtUsername: the working DialCredentials list
  std::string editing;      // the Tag of cboEntry: the entry the two boxes belong to

  bool OkFirstStep() override;
  bool ApplyControls() override;
  void AfterFailedCheck() override;
  void CloseDialog() override;

 private:
  void BuildProgram(QWidget* page);
  void BuildPgp(QWidget* page);
  void BuildDialer(QWidget* page);
  void Load();
  void VersionClicked();
  std::vector<std::string> EntryNames() const;
  void TellSecureModeSaved();
  bool switchingOn_ = false;  // this OK switches Secure Mode on
};

}  // namespace zvl
