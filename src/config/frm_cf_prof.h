#pragma once
#include <array>
#include <string>
#include <vector>

#include "config/profiles.h"
#include "config/qt_config_dialog.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QRadioButton;

namespace zvl {

// The account profiles dialog: one tab a profile of the kind it was opened for (retrieval,
// send with the UNIX tab, news), edited in a work copy (ProfileEditor) that OK applies.
class frmCfProf : public ConfigDialog {
  Q_OBJECT
 public:
  explicit frmCfProf(QWidget* parent = nullptr);

  // The controls of one page (fraProf(0) POP3, (1) SMTP, (2) NNTP, (3) UNIX), indexed as the
  // page's control arrays: chkPOP(i), txtPOP(i), ... A text box is a QLineEdit or, for the
  // multi-line ones, a QPlainTextEdit.
  struct Page {
    std::vector<QCheckBox*> chk;
    std::vector<QRadioButton*> opt;
    std::vector<QWidget*> txt;
    std::vector<QComboBox*> cbo;
    std::vector<QLabel*> lbl;
  };
  std::array<Page, 4> pages;
  QPushButton* cmdResetNews = nullptr;

  // An opening request's kind (" 0" Retrieval, " 1" Send, " 2" News) and the set-up it asks
  // for on the next activation.
  void SetTag(const std::string& tag) override { tag_ = tag; }
  void Activate() override;

  ProfileEditor& Editor() { return editor_; }
  // The values of a page's controls, and the page of the tab on top.
  ProfilePage PageValues(int page) const;
  int PageOnTop() const;

  bool OkFirstStep() override;
  bool ApplyControls() override;
  std::string HelpAnchor(int tab) const override;

 protected:
  void TabChanged(int from, int to) override;

 private:
  void BuildPop(QWidget* frame);
  void BuildSmtp(QWidget* frame);
  void BuildNntp(QWidget* frame);
  void BuildUnix(QWidget* frame);
  void SetUpTabs();
  void LoadTab(int tab);
  void FillPage(int page, const ProfilePage& values);
  void ApplyEnableRule(int page);
  void RefreshCaption();
  void UpdateOkCaption();
  void SetTabCaption(int tab, const std::string& caption);
  void CheckClicked(int page, int index);
  void NicknameChanged(int page);

  ProfileEditor editor_;
  std::string tag_;
};

}  // namespace zvl
