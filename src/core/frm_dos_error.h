#pragma once
#include <QDialog>
#include <string>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace zvl {

// "DOS Error": reports an outside command that failed and, on "Show Details", shows the first
// 31000 characters of its output file (the window's Tag). The caller sets the Tag and the
// message and shows the window modally; OK closes it.
class frmDOSError : public QDialog {
  Q_OBJECT
 public:
  explicit frmDOSError(QWidget* parent = nullptr);

  // Shows the window modally for an output file and a message (CR or CR LF line breaks).
  static void Run(const std::string& tag, const std::string& message);

  void SetMessage(const std::string& message);
  // The expanded (details shown) or compact form.
  void ShowDetails(bool on);

  std::string Tag;
  QLabel* lblMsg = nullptr;
  QPushButton* chkDetails = nullptr;  // a check box drawn as a toggle button
  QPushButton* cmdOK = nullptr;
  QPlainTextEdit* txtDetails = nullptr;

 private:
  int Px(int twips) const;
  // Sets the window's outer height (twips) and the buttons' top.
  void Arrange(int heightTwips, int buttonTopTwips);
};

}  // namespace zvl
