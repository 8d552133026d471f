#pragma once
// Document windows for tests: record what the logic asked of them, by kind and slot, and run
// onCreate / onClose when a test gives them work (registering an inbox, refusing to close). A
// test installs them in St().documentWindows; they take themselves out again when they go.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/document_windows.h"
#include "core/state.h"

namespace zvl::test {

class FakeDocumentWindows : public DocumentWindows {
 public:
  using Call = std::pair<int, int>;  // kind, slot
  std::vector<Call> shown, created, closed;
  std::vector<std::string> queued;  // the last queued message: path, letter, caption
  std::function<void(int kind, int slot)> onCreate, onClose;

  ~FakeDocumentWindows() override {
    if (St().documentWindows == this) St().documentWindows = &NullDocumentWindows();
  }

  void Show(int kind, int slot) override { shown.emplace_back(kind, slot); }
  void Create(int kind, int slot) override {
    created.emplace_back(kind, slot);
    if (onCreate) onCreate(kind, slot);
  }
  void ViewQueued(const std::string& path, const std::string& letter,
                  const std::string& caption) override {
    queued = {path, letter, caption};
  }
  void Close(int kind, int slot) override {
    closed.emplace_back(kind, slot);
    if (onClose) onClose(kind, slot);
  }
};

}  // namespace zvl::test
