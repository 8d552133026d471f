#pragma once
// Runs the book window's Queue or Replay button on its document. With none installed in
// St().bookwin.queueButtons the window runs ChkQueClick (book/queue_book.h); tests put a run in
// its place that waits for them (FakeQueueButtonRunner, tests/support).
#include <memory>

namespace zvl {

class BookDocument;

class QueueButtonRunner {
 public:
  virtual ~QueueButtonRunner() = default;
  // `index` 0 Queue, 1 Replay.
  virtual void Run(const std::shared_ptr<BookDocument>& doc, int index) = 0;
};

}  // namespace zvl
