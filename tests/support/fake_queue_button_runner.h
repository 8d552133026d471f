#pragma once
// A Queue / Replay button run for tests: `run` takes the place of the queueing (unset:
// nothing runs); the count says how often a button was run.
#include <functional>
#include <memory>

#include "bookwin/queue_button_runner.h"

namespace zvl::test {

class FakeQueueButtonRunner final : public QueueButtonRunner {
 public:
  std::function<void(const std::shared_ptr<BookDocument>& doc, int index)> run;
  int runs = 0;

  void Run(const std::shared_ptr<BookDocument>& doc, int index) override {
    ++runs;
    if (run) run(doc, index);
  }
};

}  // namespace zvl::test
