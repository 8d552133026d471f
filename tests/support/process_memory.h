#pragma once
// The memory of the test process, read from /proc, for the tests that hold a client's memory
// to a bound while a hostile server floods it.
#include <fstream>
#include <string>

namespace zvl::test {

// A field of /proc/self/status in kB ("VmRSS:", "VmHWM:"), or -1 when it cannot be read.
inline long ProcStatusKb(const std::string& field) {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(field.size()));
  return -1;
}

// Starts the peak ("VmHWM:") afresh. False where the peak cannot be measured: the system does
// not let it be reset, or the address sanitizer holds freed memory back on purpose.
inline bool ResetPeakMemory() {
#if defined(__SANITIZE_ADDRESS__)
  return false;
#else
  return static_cast<bool>(std::ofstream("/proc/self/clear_refs") << "5");
#endif
}

}  // namespace zvl::test
