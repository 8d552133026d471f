#pragma once
#include <QDialog>
#include <string>
#include <vector>

class QLabel;
class QPushButton;

namespace zvl {

// The program's version as the about box and the data files carry it.
inline constexpr char kProgramVersion[] = "2.1.4";

// One row of the system information: its label ("Kernel:") and its value.
struct SystemInfoRow {
  std::string label;
  std::string value;
};

// What a system information program shows, for a Linux desktop: the kernel, the distribution,
// the processor kind, the Qt and GnuPG versions and the program's folders.
std::vector<SystemInfoRow> SystemInformation();

// The about box: the program's name and version, OK, and "System Info..." which shows the
// system information as a form of labels and values.
class frmAbout : public QDialog {
  Q_OBJECT
 public:
  explicit frmAbout(QWidget* parent = nullptr);

  // Shows the system information in a window of its own, or the "unavailable" box.
  void StartSysInfo();
  // A text value of the shell layer's registry (root hive, key, value name); false with the
  // empty text when there is none.
  static bool GetKeyValue(long root, const std::string& keyName, const std::string& valueName,
                          std::string& value);

  QLabel* lblTitle = nullptr;
  QLabel* lblVersion = nullptr;
  QPushButton* cmdOK = nullptr;
  QPushButton* cmdSysInfo = nullptr;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace zvl
