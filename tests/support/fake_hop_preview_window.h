#pragma once
// A hop preview window for tests: it keeps every request and answers with `answer` (unset:
// 0, Next); counts the unloads.
#include <functional>
#include <utility>
#include <vector>

#include "book/hop_preview_request.h"
#include "book/hop_preview_window.h"

namespace zvl::test {

class FakeHopPreviewWindow final : public HopPreviewWindow {
 public:
  FakeHopPreviewWindow() = default;
  explicit FakeHopPreviewWindow(std::function<int(const HopPreviewRequest&)> a)
      : answer(std::move(a)) {}

  std::function<int(const HopPreviewRequest&)> answer;
  std::vector<HopPreviewRequest> shown;
  int unloads = 0;

  int Show(const HopPreviewRequest& request) override {
    shown.push_back(request);
    return answer ? answer(request) : 0;
  }
  void Unload() override { ++unloads; }
};

}  // namespace zvl::test
