#pragma once
// Handing things to the desktop: a program started on its own (an opener such as xdg-open, a
// browser), watched for a moment for an early failure and then left to itself.
#include <functional>
#include <string>
#include <vector>

namespace zvl {

// The desktop that takes what the program hands it (an opener, a browser, an editor). The
// program's is core's ProgramDesktop() (StartDetachedProgram, in St().desktop after
// ResetState); tests use FakeDesktop (tests/support/fake_desktop.h).
class Desktop {
 public:
  virtual ~Desktop() = default;
  // Starts the argument list on its own and does not wait for it to end; true when it could be
  // started. A failure puts what the program said, when anything, in `error` (may be null).
  virtual bool Start(const std::vector<std::string>& argv, std::string* error) = 0;
};

// Starts a program from an argument list (never through a shell) on its own, in a new session
// with no terminal input, and does not wait for it to end. It is watched for up to `watchMs`
// ms while `pump` runs: a program that fails at once (an opener without an application for
// the file, a browser that cannot start) ends with a non-zero status, and that is a failure,
// with what it wrote on its error channel (else its status) in `error`. A program still
// running after the watch counts as started and is left to itself. False too when it cannot
// be found or started.
bool StartDesktopProgram(const std::vector<std::string>& argv, int watchMs,
                         const std::function<void()>& pump, std::string* error);

}  // namespace zvl
