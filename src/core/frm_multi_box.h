#pragma once
#include <QDialog>

#include "platform/ui.h"

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace zvl {

// "Enter Text": the window of AskInput. A multi-line text box, or in its place a list whose
// entries carry check boxes; OK and Cancel. Sizable; its size is kept by the caller in twips.
class frmMultiBox : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kInitialWidth = 6732, kInitialHeight = 5100;  // twips
  static constexpr int kMinWidth = 4644, kMinHeight = 2292;
  static constexpr int kMaxText = 31000;

  explicit frmMultiBox(QWidget* parent = nullptr);

  // Shows the window modally for the request (whose size is written back) and returns the
  // answer.
  static MultiInputAnswer Run(MultiInputRequest& request);

  void Load(const MultiInputRequest& request);
  MultiInputAnswer Answer() const;
  // The size the caller keeps: the window's own after OK or Cancel, the initial size after the
  // close box (which unloads the window before its size is read).
  long HeightTwips() const;
  long WidthTwips() const;

  QLabel* lblMsg = nullptr;
  QPlainTextEdit* txtInput = nullptr;
  QListWidget* lstInput = nullptr;
  QPushButton* cmdOK[2] = {nullptr, nullptr};

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
 public slots:
  void reject() override;  // Esc: as Cancel

 private:
  int Px(long twips) const;
  long Twips(int px) const;
  void Finish(bool ok);
  void LimitText();

  bool asList_ = false;
  bool ok_ = false;
  bool closedByBox_ = false;
  bool finishing_ = false;
};

}  // namespace zvl
