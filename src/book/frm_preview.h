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
  // Shows the window modally and returns the answer.
  int Run();

  // The answer so far, as cmdPreview(0)'s Tag holds it.
  int Answer() const { return answer_; }

  QPlainTextEdit* txtInfo = nullptr;
  QLabel* lblHeaders = nullptr;
  QPlainTextEdit* txtHeaders = nullptr;
  QLabel* lblBody = nullptr;
  QPlainTextEdit* rtbBody = nullptr;
  std::array<QPushButton*, 3> cmdPreview{};
  QPushButton* cmdOpen = nullptr;

 private:
  void ClickPreview(int index);
  void ClickOpen();
  void Restore();
  void Store();
  int Px(int twips) const;
  int answer_ = 2;
  std::string bodyFile_;  // cmdOpen's Tag
};

// Shows a request in a new frmPreview and returns its answer (ShowHopPreview).
int ShowHopPreviewWindow(const HopPreviewRequest& request);

// Makes St().book.ShowHopPreview show this window, and the program shell's
// ViewQueuedMessage (St().Windows, when set) show queued messages in it.
void InstallPreviewWindow();

}  // namespace zvl
