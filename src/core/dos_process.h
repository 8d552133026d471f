#pragma once
// Starting outside programs for the command-line runner: an argument list (never a line a
// shell re-reads), its own session, no descriptors of ours but the ones asked for, and no
// zombie left behind whether it is waited for, left running after a time-out or not waited
// for at all.
#include <string>
#include <vector>

#include "platform/process.h"  // FindProgram

namespace zvl {

struct SpawnRequest {
  std::vector<std::string> argv;  // argv[0]: a path, or a name looked up in PATH
  std::string cwd;                // empty: ours
  int stdoutFd = -1;              // -1: /dev/null
  int stderrFd = -1;              // -1: /dev/null
  // A descriptor to hand on: the program gets it as descriptor 3 and PGPPASSFD=3 in its
  // environment. -1: none, and any PGPPASSFD of ours is not passed on.
  int passFd = -1;
  // "NAME=value" entries that replace any inherited variable of that name.
  std::vector<std::string> setEnv;
};

// Starts the program and returns without waiting; false with `error` set when it cannot be
// started.
bool StartDetached(const SpawnRequest& request, std::string& error);

// Starts the program and waits at most `timeoutMs` ms (0: without limit). `exitCode` gets its
// exit code (128 + signal when a signal ended it), or `stillActive` after a time-out, when
// the program is left running. False with `error` set when it cannot be started.
bool StartAndWait(const SpawnRequest& request, long timeoutMs, long stillActive, long& exitCode,
                  std::string& error);

}  // namespace zvl
