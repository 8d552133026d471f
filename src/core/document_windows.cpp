/*
 * Implements each window operation as an empty body behind one shared object.
 */
#include "core/document_windows.h"

namespace zvl {

DocumentWindows& NullDocumentWindows() {
  struct None : DocumentWindows {
    void Show(int, int) override {}
    void Create(int, int) override {}
    void ViewQueued(const std::string&, const std::string&, const std::string&) override {}
    void Close(int, int) override {}
  };
  // Static, so the returned reference outlives the call.
  static None none;
  return none;
}

}  // namespace zvl
