#include "pgp/decrypt_queue.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "core/decrypt_queue_store.h"
#include "core/language.h"
#include "core/main_window_log.h"
#include "core/message_file.h"
#include "core/pdata_cells.h"
#include "core/state.h"
#include "core/util.h"
#include "platform/files.h"

namespace zvl {

namespace fs = std::filesystem;

namespace {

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
    if (!StoreInDecryptQueue(path)) return;
  }
  if (!st.DecryptRunning)
    SetStatus(st.StatusText,
              Trim(std::to_string(st.DecryptQueueCount)) + " " + Lang(LangId::FilesWaitDecryption));
}

namespace {

// Where the last line beginning with "From " starts; npos when there is none. Reads the file
// from its end in blocks, so a large mailbox costs only its last message.
std::size_t LastFromLine(std::FILE* f, long long size) {
  constexpr long long kBlock = 65536;
  std::string tail;  // the bytes from `at` to the end that were read so far
  for (long long at = size; at > 0;) {
    const long long from = std::max<long long>(0, at - kBlock);
    std::string block(static_cast<std::size_t>(at - from), '\0');
    if (std::fseek(f, from, SEEK_SET) != 0 ||
        std::fread(block.data(), 1, block.size(), f) != block.size())
      return std::string::npos;
    tail = block + tail.substr(0, std::min<std::size_t>(tail.size(), 5));
    // p == block.size() is the start of the block read before, its line start now visible.
    const std::size_t last = tail.size() >= 5 ? std::min(block.size(), tail.size() - 5) : 0;
    for (std::size_t p = last + 1; p-- > 0;)
      if (tail.compare(p, 5, "From ") == 0 && (p > 0 ? tail[p - 1] == '\n' : from == 0))
        return static_cast<std::size_t>(from) + p;
    at = from;
  }
  return std::string::npos;
}

}  // namespace

void AddMailboxMessageToDecryptQueue(const std::string& mailbox) {
  std::FILE* f = std::fopen(mailbox.c_str(), "rb");
  if (!f) return;
  std::string message;
  if (std::fseek(f, 0, SEEK_END) == 0) {
    const long long size = std::ftell(f);
    const std::size_t start = LastFromLine(f, size);
    if (start != std::string::npos && std::fseek(f, static_cast<long>(start), SEEK_SET) == 0) {
      message.resize(static_cast<std::size_t>(size) - start);
      message.resize(std::fread(message.data(), 1, message.size(), f));
    }
  }
  std::fclose(f);
  if (message.empty()) return;
  std::string text;
  bool first = true;
  for (const std::string& line : FileLines(message)) {
    text += (first ? line : MboxUnescapeLine(line)) + "\r\n";
    first = false;
  }
  const std::string copy = TempFileName(St().PData[PD::WorkFolder]);
  std::string error;
  if (copy.empty()) return;
  if (!WriteFileAtomic(copy, text, &error, 0600)) {
    DeleteFiles(copy);
    return;
  }
  AddToDecryptQueue(copy);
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
