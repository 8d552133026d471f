#pragma once
// The program's document windows: message books to the book windows, nym books to the nym book
// windows, queued messages to the preview window.
#include <string>

#include "bookwin/frm_book.h"
#include "core/document_windows.h"
#include "nym/frm_nbook.h"

namespace zvl {

class QtDocumentWindows final : public DocumentWindows {
 public:
  void Show(int kind, int slot) override { ByKind(kind).Show(kind, slot); }
  void Create(int kind, int slot) override { ByKind(kind).Create(kind, slot); }
  void ViewQueued(const std::string& path, const std::string& letter,
                  const std::string& caption) override;
  void Close(int kind, int slot) override { ByKind(kind).Close(kind, slot); }

 private:
  DocumentWindows& ByKind(int kind);

  QtBookWindows books_;
  QtNymBookWindows nymBooks_;
};

}  // namespace zvl
