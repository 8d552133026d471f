#pragma once
#include <string>

namespace zvl {

// What the hop preview window is asked to show (HopPreviewWindow::Show). Kind 0 Cypherpunk,
// 1 Mixmaster, else neither; display mode 0 a queueing stage, 1 view only, 2 a decryption
// result. The flags and the mode are only read.
struct HopPreviewRequest {
  std::string stageTitle;
  std::string statusText;
  std::string hopText;  // remailer names or addresses, one a line
  int kind = -1;
  bool lastStage = false;
  std::string headerText;
  std::string bodyFile;
  bool headerSplit = false;
  int displayMode = 0;
};

}  // namespace zvl
