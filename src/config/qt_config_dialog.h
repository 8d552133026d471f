#pragma once
// The window every configuration dialog is built on: a fixed-size modeless dialog with a tab
// strip over stacked pages ("frames"), OK, Cancel and Help below, the busy wait, the stored
// position and the function keys. The behaviour lives in ConfigFrame; a dialog adds its pages
// and its own steps (ConfigDialogSide).
#include <QWidget>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "config/config_frame.h"
#include "core/qt_window_edge.h"

class QCheckBox;
class QFont;
class QPushButton;
class QStackedWidget;
class QTabBar;

namespace zvl {

class ConfigDialog : public QWidget, public ConfigDialogSide {
  Q_OBJECT
 public:
  // `spec`: the dialog's row of the table. The window is placed from its position cells.
  explicit ConfigDialog(const ConfigDialogSpec& spec, QWidget* parent = nullptr);
  ~ConfigDialog() override;

  ConfigFrame& Frame() { return *frame_; }

  // The tab on top, 0-based, and selecting one (as a click on it does).
  int TabOnTop() const;
  void SelectTab(int tab);

  // An opening request: its Tag (the profiles dialog's kind) and the set-up that the window's
  // activation runs. Other dialogs take no Tag.
  virtual void SetTag(const std::string& /*tag*/) {}
  virtual void Activate() {}

  void Ok() { frame_->Ok(); }
  void Cancel() { close(); }
  void Help() { frame_->Help(TabOnTop()); }

  QTabBar* tabStrip = nullptr;        // tabOpt, tabProf, ...
  std::vector<QWidget*> frames;       // fraOpt(0), (1), ...
  std::array<QPushButton*, 2> cmd{};  // OK, Cancel (cmdOpt(0), (1), ...)
  QPushButton* cmdHelp = nullptr;

  // The ConfigDialogSide steps every dialog shares.
  void ShowApplying(bool applying) override;
  void CloseDialog() override { close(); }

 protected:
  // Adds a page to the stack (frame `frames.size()`), named after the table's frame array.
  QWidget* AddFrame();
  // Adds a tab to the strip.
  void AddTab(const std::string& caption);
  // Lays out the window and fixes its size; dialogs call it once their pages are filled.
  void FinishLayout();
  // A tab click: brings frame `to` to the front (the profiles dialog saves and loads tabs).
  virtual void TabChanged(int from, int to);
  void BringFrameToFront(int frame);
  // The size of the text boxes: the global font size setting plus 8 points, when it gives one.
  static void ApplyGlobalFontSize(const std::vector<QWidget*>& boxes);

  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::unique_ptr<ConfigFrame> frame_;
  QStackedWidget* stack_ = nullptr;
  int lastTab_ = 0;
  bool switching_ = false;
};

// Multi-line texts at the window's edge (Q and U: core/qt_window_edge.h). Cells keep CR LF
// line ends; the boxes show LF.
QString BoxText(const std::string& cell);
std::string CellText(const QString& box);

// The fixed-pitch face of the dialogs' number, path and list boxes: Courier New 7.8 points
// where the system has it, else the system's fixed font at that size.
QFont FixedBoxFont(bool bold = false);

// A check box showing a stored value 0, 1 or 2 (2: the grey third state), and its value.
void SetCheckValue(QCheckBox* box, int value);
int CheckValueOf(const QCheckBox* box);

}  // namespace zvl
