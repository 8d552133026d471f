#pragma once
#include <filesystem>

namespace zvl {

// One instance per user: an exclusive lock on a file in the user's runtime folder
// ($XDG_RUNTIME_DIR, else a private folder under /tmp). The lock lives as long as the object;
// the system drops it when the process ends, however it ends.
class SingleInstanceLock {
 public:
  explicit SingleInstanceLock(const std::filesystem::path& lockFile = DefaultPath());
  ~SingleInstanceLock();
  SingleInstanceLock(const SingleInstanceLock&) = delete;
  SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

  // False when another instance holds the lock.
  bool Acquired() const { return fd_ >= 0; }
  static std::filesystem::path DefaultPath();

 private:
  int fd_ = -1;
};

}  // namespace zvl
