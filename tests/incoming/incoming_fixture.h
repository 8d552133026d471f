#pragma once
#include <chrono>
#include <filesystem>
#include <string>

#include "core/state.h"
#include "core/util.h"
#include "support/state_fixture.h"

namespace zvl::test {

// Sets the manual clock to a local date ("days since 1899-12-30").
inline void SetClockToDate(ManualClock& clock, double date) {
  clock.Set(std::chrono::system_clock::from_time_t(UnixFromDate(date)));
}

// Joins lines with CR LF, each line ended.
inline std::string CrLf(std::initializer_list<std::string> lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\r\n";
  return out;
}

// Runs a test from another working folder, so a path taken relative to it shows up there.
class InWorkingFolder {
 public:
  explicit InWorkingFolder(const std::filesystem::path& folder)
      : old_(std::filesystem::current_path()) {
    std::filesystem::create_directories(folder);
    std::filesystem::current_path(folder);
  }
  ~InWorkingFolder() { std::filesystem::current_path(old_); }
  InWorkingFolder(const InWorkingFolder&) = delete;
  InWorkingFolder& operator=(const InWorkingFolder&) = delete;

 private:
  std::filesystem::path old_;
};

}  // namespace zvl::test
