#include "pgp/decrypt_queue.h"

#include <filesystem>

#include "core/language.h"
#include "core/main_window_log.h"
#include "core/state.h"
#include "core/util.h"

namespace zvl {

namespace fs = std::filesystem;

namespace {

constexpr int kGrowth = 20;

// Holds the spin flag for one change; waits for it first, letting events run.
class QueueLock {
 public:
  QueueLock() {
    while (St().DecryptQueueLock) PumpEvents();
    St().DecryptQueueLock = true;
  }
  ~QueueLock() { St().DecryptQueueLock = false; }
  QueueLock(const QueueLock&) = delete;
  QueueLock& operator=(const QueueLock&) = delete;
};

}  // namespace

void AddToDecryptQueue(const std::string& path) {
  auto& st = St();
  {
    QueueLock lock;
    for (int i = 0; i < st.DecryptQueueCount; ++i)
      if (st.DecryptQueue[static_cast<std::size_t>(i)] == path) return;
    if (st.DecryptQueueCapacity == 0 || st.DecryptQueueCapacity < st.DecryptQueueCount) {
      st.DecryptQueueCapacity += kGrowth;
      st.DecryptQueue.resize(static_cast<std::size_t>(st.DecryptQueueCapacity) + 1);
    }
    st.DecryptQueue[static_cast<std::size_t>(st.DecryptQueueCount)] = path;
  }
  st.DecryptQueueCount += 1;
  if (!st.DecryptRunning)
    SetStatus(st.StatusText,
              Trim(std::to_string(st.DecryptQueueCount)) + " " + Lang(LangId::FilesWaitDecryption));
}

bool TakeFromDecryptQueue(std::string& path) {
  auto& st = St();
  QueueLock lock;
  auto& q = st.DecryptQueue;
  while (st.DecryptQueueCount > 0) {
    path = q[0];
    for (int i = 1; i < st.DecryptQueueCount; ++i)
      q[static_cast<std::size_t>(i - 1)] = q[static_cast<std::size_t>(i)];
    st.DecryptQueueCount -= 1;
    // A file that is gone, or that retrieval is still writing (half a message), is dropped
    // without being decrypted.
    std::error_code ec;
    if (fs::exists(path, ec) && Lower(path) != Lower(st.FileBeingRetrieved)) return true;
  }
  path.clear();
  return false;
}

void EmptyDecryptQueue() {
  QueueLock lock;
  St().DecryptQueueCount = 0;
}

void RequestDecryptPass() {
  if (!St().DecryptRunning && St().DecryptQueueCount > 0) RequestSchedulerJob(6);
}

}  // namespace zvl
