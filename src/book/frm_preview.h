#pragma once
#include <QDialog>
#include <array>
#include <string>

#include "book/queue_files.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace zvl {

// The hop preview window: one stage of an outgoing message (information box, headers, body)
// or, read-only, a queued message. The buttons answer 0 Next, 1 Finish, 2 Cancel; closing
// the window answers 2. Open hands the body file to the desktop's text viewer.
class frmPreview : public QDialog {
  Q_OBJECT
 public:
  explicit frmPreview(QWidget* parent = nullptr);
  ~frmPreview() override;

  // Fills the window for a request (without showing it).
  void Fill(const HopPreviewRequest& request);
  // Shows the window modally and returns the answer. While it waits the window's Tag is
  // "Loaded": closing the window then only hides it (the answer is 2) and keeps it loaded.
  int Run();

  // The answer so far, as cmdPreview(0)'s Tag holds it.
  int Answer() const { return answer_; }
  const std::string& Tag() const { return tag_; }

  QPlainTextEdit* txtInfo = nullptr;
  QLabel* lblHeaders = nullptr;
  QPlainTextEdit* txtHeaders = nullptr;
  QLabel* lblBody = nullptr;
  QPlainTextEdit* rtbBody = nullptr;
  std::array<QPushButton*, 3> cmdPreview{};
  QPushButton* cmdOpen = nullptr;

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ClickPreview(int index);
  void ClickOpen();
  void Restore();
  void Store();
  int Px(int twips) const;
  void UseBookFont();
  int answer_ = 2;
  std::string bodyFile_;  // cmdOpen's Tag
  std::string tag_;       // "Loaded" while a preview call waits
};

// Whether an arrow key would move the cursor out of the box's text (Left at the start, Up on
// the first line, Right at the end, Down on the last line): such keys are swallowed.
bool ArrowLeavesText(const QPlainTextEdit& box, int key);

// Shows a request in the preview window and returns its answer (QtHopPreviewWindow). The window
// is made on first use and kept between calls.
int ShowHopPreviewWindow(const HopPreviewRequest& request);

// The kept preview window, or null when none is loaded.
frmPreview* LoadedPreviewWindow();

// Unloads the kept preview window, storing its place; while a preview call waits in it, the
// window only hides (the call answers 2) and stays loaded.
void UnloadPreviewWindow();

}  // namespace zvl
