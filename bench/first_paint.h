#pragma once
// Times a program from its start to the first picture of its first window, on an X display,
// from outside the program: the first drawing into one of the program's windows, as the X
// DAMAGE extension reports it, is the moment it is shown (a program that never draws into its
// window is never taken as shown). Every program is timed the same way.
//
// On a display without a window manager (xvfb-run) the watcher takes the window manager's
// place: it maps each window a program asks to show, at once. On a desktop with a window
// manager (Xvfb with openbox, for one) it watches the windows the program makes (by their
// _NET_WM_PID), and the window manager maps them as it would for a user; a program then meets
// the delay between its request and the window's exposure that a desktop brings.
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

struct xcb_connection_t;

namespace zvl::bench {

// What one start measured, all times in milliseconds since the program was started.
struct StartSample {
  bool ok = false;
  std::string error;
  double mapMs = 0;    // its window was mapped (by the watcher or the window manager)
  double paintMs = 0;  // the first drawing into one of its windows: shown
  // The program at the moment it was shown (/proc): processor time of all its threads,
  // page faults, resident memory (all, and the part that is its own rather than a file's).
  double cpuMs = 0;
  long minorFaults = 0, majorFaults = 0;
  double rssMb = 0, anonMb = 0;
};

class FirstPaintWatcher {
 public:
  FirstPaintWatcher() = default;
  ~FirstPaintWatcher();
  FirstPaintWatcher(const FirstPaintWatcher&) = delete;
  FirstPaintWatcher& operator=(const FirstPaintWatcher&) = delete;

  // Connects to $DISPLAY. False with `error` set when there is no display or the server lacks
  // DAMAGE.
  bool Open(std::string& error);
  // True when a window manager runs on the display (the watcher only watches).
  bool WindowManagerRuns() const { return !managing_; }

  // Waits for the first window of process `pid` (started at `start`) to be painted, then
  // samples the process and ends it with `endSignal` (SIGKILL: nothing of its shut-down is
  // run; a tool the program runs under, such as valgrind, needs SIGTERM to write its results).
  StartSample WaitAndEnd(pid_t pid, std::chrono::steady_clock::time_point start, int endSignal,
                         double timeoutMs = 30000);

 private:
  struct Watched {
    std::uint32_t window, damage;
  };
  struct Run;  // the state of one WaitAndEnd
  bool QueryDamage(std::string& error);
  void Damage(unsigned minor, const void* body, unsigned size);
  void Answer(const void* configureRequest);
  void Watch(std::uint32_t window, Run& run);
  std::uint32_t PidOf(std::uint32_t window);
  void Handle(const void* event, Run& run);
  xcb_connection_t* c_ = nullptr;
  std::uint32_t root_ = 0;
  std::uint32_t pidAtom_ = 0;
  unsigned damageEvent_ = 0;  // first event code of DAMAGE
  bool managing_ = false;     // no window manager: the watcher maps windows itself
};

}  // namespace zvl::bench
