#pragma once
// The outgoing queue's file pairs (QueueFiles) as far as other subsystems read them, and the
// read-only view of one queued message in the hop preview window.
//
// An outgoing message is two files in the queue folder Cnf(0,1) with one name: the control
// part ".Q0" and the body ".Q1"; while the queueing still writes them they are held as ".T0"
// and ".T1". The extensions are written in upper case and looked up without regard to case.
#include <string>

#include "book/hop_preview_request.h"

namespace zvl {

inline constexpr char kQueuedLetter[] = "Q";
inline constexpr char kHeldLetter[] = "T";
// At most this many characters of a control file are read for its headers.
inline constexpr std::size_t kQueueHeaderReadLimit = 30000;

// The path of one file of a pair: `entryPath` (without extension) + "." + letter + part
// ("0" control, "1" body).
std::string QueueFilePath(const std::string& entryPath, const std::string& letter, int part);

// The texts the preview window shows for a request, worked out without a window.
struct HopPreviewTexts {
  std::string caption;
  std::string info;          // txtInfo
  bool nextEnabled = false;  // cmdPreview(0)
  bool finishEnabled = false;
  std::string cancelCaption;
  std::string headersLabel;
  std::string bodyLabel;
};
HopPreviewTexts BuildHopPreviewTexts(const HopPreviewRequest& request);

// The header part of a control file's text: from the first "To: " that begins a line (after
// the first line) to the end; without one, from the second character on.
std::string QueuedHeaderText(const std::string& controlText);

// Builds the view-only preview of a queued pair: false (after the box language text 405,
// title 66, or the box of an error) when a file is missing or cannot be read.
bool PrepareQueuedView(const std::string& entryPath, const std::string& letter,
                       const std::string& caption, HopPreviewRequest& out);

// Shows a queued message read-only in the hop preview window (St().book.hopPreview):
// `entryPath` without its extension, `letter` "Q" or "T", `caption` the status text. A pair
// with a file missing shows language text 405 (title 66) and nothing else.
void ViewQueuedMessage(const std::string& entryPath, const std::string& letter,
                       const std::string& caption);

}  // namespace zvl
