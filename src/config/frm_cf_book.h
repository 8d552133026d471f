#pragma once
#include <QFont>
#include <array>
#include <functional>

#include "config/book_settings.h"
#include "config/qt_config_dialog.h"

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QStackedWidget;

namespace zvl {

// The book settings dialog: confirmations and warnings, quoting, reply headings, the global
// signature and the text font on "Options"; the header and directive choice lists on "Choice
// Lists". OK stores section 2 of Cnf, runs the check for "Books" and closes whatever it found.
class frmCfBook : public ConfigDialog {
  Q_OBJECT
 public:
  explicit frmCfBook(QWidget* parent = nullptr);

  BookSettings Values() const;
  // The Click of cmdFont: 0 "Change" asks the font dialog, 1 "Default".
  void FontClicked(int index);

  // The font dialog: starts from `font` and changes it on a choice; false when cancelled.
  // Tests replace it.
  std::function<bool(QFont& font)> FontDialog;

  std::array<QCheckBox*, 11> chkOpt{};
  std::array<QRadioButton*, 3> optQuote{};
  std::array<QRadioButton*, 2> optReply{};
  std::array<QComboBox*, 2> cboOpt{};
  QLineEdit* txtQuote = nullptr;             // txtOpt(0)
  std::array<QPlainTextEdit*, 3> txtLong{};  // txtOpt(1) signature, (2), (3) choice lists
  QLabel* lblFont = nullptr;
  std::array<QPushButton*, 2> cmdFont{};

  bool ApplyControls() override;

 private:
  void BuildOptions(QWidget* page);
  void BuildQuoting(QWidget* page, QGridLayout* grid);
  void BuildChoiceLists(QWidget* page);
  void Load();
  void ShowFont();
  void ZeroWarningsClicked(bool checked);

  TextFont font_;  // the font being edited
  QStackedWidget* headings_ = nullptr;
};

}  // namespace zvl
