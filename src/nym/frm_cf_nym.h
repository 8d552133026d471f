#pragma once
// frmCfNym, "Nym Accounts - Configuration": the nym registry's accounts and the stored key
// passphrases, edited on working copies (NymAccounts) and written back by OK. Nym book windows
// that update the registry meanwhile tell it through its inbox NymRegistryCommand ("P").
#include <array>
#include <functional>

#include "config/qt_config_dialog.h"
#include "nym/nym_accounts.h"
#include "platform/timer.h"

class QComboBox;
class QKeyEvent;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QStackedWidget;

namespace zvl {

class frmCfNym : public ConfigDialog {
  Q_OBJECT
 public:
  explicit frmCfNym(QWidget* parent = nullptr);
  ~frmCfNym() override;

  // Shows the model in the controls.
  void Sync();

  NymAccounts model;
  Timer tmrReload;  // the inbox NymRegistryCommand

  QListWidget* lstNym = nullptr;
  QLineEdit* txtAddress = nullptr;           // txtAccount(0)
  std::array<QPlainTextEdit*, 2> txtSets{};  // txtAccount(1), (2)
  std::array<QComboBox*, 2> cboKey{};
  std::array<QPushButton*, 2> cmdNym{}, cmdUpDown{}, cmdAdd{};
  QTabBar* tabPass = nullptr;
  QListWidget* lstKeys = nullptr;
  std::array<QLineEdit*, 2> txtPass{};

  bool OkFirstStep() override;
  bool ApplyControls() override;
  void AfterFailedCheck() override;

 protected:
  void TabChanged(int from, int to) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildAccounts(QWidget* page);
  void BuildKeys(QWidget* page);
  void Connect();
  void Act(const std::function<void()>& step);
  void InboxTick();
  void Unloaded();

  QStackedWidget* setStack_ = nullptr;
  bool syncing_ = false;
};

// The keys of a box that chooses a private key: the arrow keys do not step through its list,
// and with the PGP library back end nothing can be typed (Backspace empties the box), so a key
// comes from the list only. True when the key is consumed.
bool FilterKeyBoxKey(QComboBox* box, QKeyEvent* event);

// Opens frmCfNym as OpenConfigDialog opens the other configuration dialogs (the program's
// ShowConfig for "frmCfNym").
ConfigDialog* OpenNymAccountsWindow(int tab, const std::string& tag, QWidget* parent);

}  // namespace zvl
