#pragma once
// The document windows the logic opens and closes: the message book windows (kind 0, frmBook)
// and nym book windows (kind 1, frmNBook), ten slots of each, and the preview of a queued
// message. The program installs its windows in St().documentWindows (app/qt_document_windows.h);
// without them (at start-up, in tests) it is the null object: nothing is shown, made or closed.
// Tests use FakeDocumentWindows (tests/support/fake_document_windows.h).
#include <string>

namespace zvl {

class DocumentWindows {
 public:
  virtual ~DocumentWindows() = default;

  // Brings the slot's window forward (a minimised one comes back).
  virtual void Show(int kind, int slot) = 0;
  // Makes a new window for the slot (its Tag the slot number) and shows it modelessly.
  virtual void Create(int kind, int slot) = 0;
  // The queued pair at `path` (without its extension), kind letter "Q" or "T", in the preview
  // window under `caption`.
  virtual void ViewQueued(const std::string& path, const std::string& letter,
                          const std::string& caption) = 0;
  // Closes the slot's window; a window that refuses sets UnloadCancelled.
  virtual void Close(int kind, int slot) = 0;
};

// No document windows; St().documentWindows after ResetState.
DocumentWindows& NullDocumentWindows();

}  // namespace zvl
