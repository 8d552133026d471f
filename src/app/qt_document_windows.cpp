/*
 * Forwards window calls by kind, 0 to the book windows, 1 to the nym book windows, any other
 * number to NullDocumentWindows().
 */
#include "app/qt_document_windows.h"

#include "book/queue_files.h"

namespace zvl {

void QtDocumentWindows::ViewQueued(const std::string& path, const std::string& letter,
                                   const std::string& caption) {
  ViewQueuedMessage(path, letter, caption);
}

DocumentWindows& QtDocumentWindows::ByKind(int kind) {
  if (kind == 0) return books_;
  if (kind == 1) return nymBooks_;
  return NullDocumentWindows();
}

}  // namespace zvl
