#include "core/dos_process.h"

#include "platform/process.h"

namespace zvl {

namespace {

constexpr char kPassFdName[] = "PGPPASSFD";
constexpr int kPassFdNumber = 3;

// The helper runner's children: their own session, /dev/null for input, only the passphrase
// descriptor handed on, and a go-between so that none is left a zombie of ours.
ProcessRequest ToProcess(const SpawnRequest& r) {
  ProcessRequest p;
  p.argv = r.argv;
  p.cwd = r.cwd;
  p.setEnv = r.setEnv;
  p.out = r.stdoutFd >= 0 ? ChildStream::Descriptor : ChildStream::Null;
  p.outFd = r.stdoutFd;
  p.err = r.stderrFd >= 0 ? ChildStream::Descriptor : ChildStream::Null;
  p.errFd = r.stderrFd;
  if (r.passFd >= 0) {
    p.handOver.emplace_back(kPassFdNumber, r.passFd);
    p.setEnv.push_back(std::string(kPassFdName) + "=" + std::to_string(kPassFdNumber));
  } else {
    p.unsetEnv.emplace_back(kPassFdName);
  }
  p.newSession = true;
  p.detach = true;
  return p;
}

}  // namespace

bool StartDetached(const SpawnRequest& request, std::string& error) {
  ChildProcess child;
  if (!child.Start(ToProcess(request), error)) return false;
  child.Kill();  // the go-between only: the program goes on by itself
  return true;
}

bool StartAndWait(const SpawnRequest& request, long timeoutMs, long stillActive, long& exitCode,
                  std::string& error) {
  ChildProcess child;
  if (!child.Start(ToProcess(request), error)) return false;
  // After a time-out the program goes on by itself; only the go-between ends.
  const bool ended = child.Wait(timeoutMs);
  exitCode = ended && child.ExitCode() >= 0 ? child.ExitCode() : stillActive;
  return true;
}

}  // namespace zvl
