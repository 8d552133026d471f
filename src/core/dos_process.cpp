#include "core/dos_process.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

extern char** environ;

namespace zvl {

namespace {

constexpr char kPassFdEntry[] = "PGPPASSFD=";
constexpr int kPassFdNumber = 3;

bool IsExecutable(const std::string& path) {
  return !path.empty() && ::access(path.c_str(), X_OK) == 0;
}

// Everything the child needs, made before the fork: after it only async-signal-safe calls.
struct Prepared {
  std::string path;
  std::vector<std::string> args, env;
  std::vector<char*> argv, envp;
  int devNull = -1;
  int maxFd = 1024;

  ~Prepared() {
    if (devNull >= 0) ::close(devNull);
  }
};

bool Prepare(const SpawnRequest& r, Prepared& p, std::string& error) {
  if (r.argv.empty()) return error = "no program given", false;
  p.path = FindProgram(r.argv[0]);
  if (p.path.empty()) return error = r.argv[0] + ": " + std::strerror(ENOENT), false;
  p.args = r.argv;
  auto replaced = [&r](const char* entry) {
    if (std::strncmp(entry, kPassFdEntry, sizeof kPassFdEntry - 1) == 0) return true;
    for (const std::string& set : r.setEnv) {
      std::size_t name = set.find('=');
      if (std::strncmp(entry, set.c_str(), name + 1) == 0) return true;
    }
    return false;
  };
  for (char** e = environ; e && *e; ++e)
    if (!replaced(*e)) p.env.emplace_back(*e);
  for (const std::string& set : r.setEnv)
    if (set.find('=') != std::string::npos) p.env.push_back(set);
  if (r.passFd >= 0) p.env.push_back(kPassFdEntry + std::to_string(kPassFdNumber));
  for (auto& a : p.args) p.argv.push_back(a.data());
  p.argv.push_back(nullptr);
  for (auto& e : p.env) p.envp.push_back(e.data());
  p.envp.push_back(nullptr);
  p.devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (p.devNull < 0) return error = std::strerror(errno), false;
  long open = ::sysconf(_SC_OPEN_MAX);
  if (open > 0) p.maxFd = static_cast<int>(std::min(open, 65536L));
  return true;
}

void MarkCloseOnExecFrom(int first, int maxFd) {
  if (::syscall(SYS_close_range, first, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
  for (int fd = first; fd < maxFd; ++fd) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
}

[[noreturn]] void Fail(int reportFd, int error) {
  (void)!::write(reportFd, &error, sizeof error);
  ::_exit(127);
}

// In the program's own process: async-signal-safe calls only.
[[noreturn]] void ExecChild(const SpawnRequest& r, const Prepared& p, int reportFd) {
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  struct sigaction dfl = {};
  dfl.sa_handler = SIG_DFL;
  for (int sig : {SIGPIPE, SIGCHLD, SIGINT, SIGQUIT, SIGTERM}) ::sigaction(sig, &dfl, nullptr);
  ::setsid();
  if (!r.cwd.empty() && ::chdir(r.cwd.c_str()) != 0) Fail(reportFd, errno);
  int pass = r.passFd >= 0 ? ::fcntl(r.passFd, F_DUPFD, 10) : -1;
  if (r.passFd >= 0 && pass < 0) Fail(reportFd, errno);
  if (::dup2(p.devNull, 0) < 0 || ::dup2(r.stdoutFd >= 0 ? r.stdoutFd : p.devNull, 1) < 0 ||
      ::dup2(r.stderrFd >= 0 ? r.stderrFd : p.devNull, 2) < 0)
    Fail(reportFd, errno);
  if (pass >= 0 && ::dup2(pass, kPassFdNumber) < 0) Fail(reportFd, errno);
  MarkCloseOnExecFrom(pass >= 0 ? kPassFdNumber + 1 : kPassFdNumber, p.maxFd);
  ::execve(p.path.c_str(), p.argv.data(), p.envp.data());
  Fail(reportFd, errno);
}

int ExitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 127;
}

void Reap(pid_t pid, int& status) {
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

// Forks a go-between that starts the program and either leaves at once (the program then
// belongs to the system, which reaps it) or waits for it and leaves with its exit code.
// Returns the go-between's pid, or -1 with `error` set.
pid_t Launch(const SpawnRequest& r, bool waitForIt, std::string& error) {
  Prepared p;
  if (!Prepare(r, p, error)) return -1;
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return error = std::strerror(errno), -1;
  pid_t between = ::fork();
  if (between < 0) {
    error = std::strerror(errno);
    ::close(report[0]);
    ::close(report[1]);
    return -1;
  }
  if (between == 0) {
    ::close(report[0]);
    pid_t child = ::_Fork();
    if (child == 0) ExecChild(r, p, report[1]);
    if (child < 0) Fail(report[1], errno);
    ::close(report[1]);
    if (!waitForIt) ::_exit(0);
    int status = 0;
    Reap(child, status);
    ::_exit(ExitCodeOf(status));
  }
  ::close(report[1]);
  int childError = 0;
  ssize_t got;
  while ((got = ::read(report[0], &childError, sizeof childError)) < 0 && errno == EINTR) {
  }
  ::close(report[0]);
  if (got == static_cast<ssize_t>(sizeof childError)) {
    int status = 0;
    Reap(between, status);
    error = r.argv[0] + ": " + std::strerror(childError);
    return -1;
  }
  return between;
}

}  // namespace

std::string FindProgram(const std::string& name) {
  if (name.empty()) return {};
  if (name.find('/') != std::string::npos) return IsExecutable(name) ? name : std::string();
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  for (;;) {
    std::size_t end = dirs.find(':', start);
    std::string dir = dirs.substr(start, end == std::string::npos ? end : end - start);
    std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + name;
    if (IsExecutable(candidate)) return candidate;
    if (end == std::string::npos) return {};
    start = end + 1;
  }
}

bool StartDetached(const SpawnRequest& request, std::string& error) {
  pid_t between = Launch(request, false, error);
  if (between < 0) return false;
  int status = 0;
  Reap(between, status);
  return true;
}

bool StartAndWait(const SpawnRequest& request, long timeoutMs, long stillActive, long& exitCode,
                  std::string& error) {
  pid_t between = Launch(request, true, error);
  if (between < 0) return false;
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    int status = 0;
    pid_t done = ::waitpid(between, &status, WNOHANG);
    if (done == between) {
      exitCode = ExitCodeOf(status);
      return true;
    }
    if (done < 0 && errno != EINTR) {
      exitCode = stillActive;
      return true;
    }
    if (timeoutMs > 0 && Clock::now() >= deadline) {
      // The program goes on by itself; only the go-between that waited for it ends here.
      ::kill(between, SIGKILL);
      Reap(between, status);
      exitCode = stillActive;
      return true;
    }
    std::this_thread::sleep_for(pause);
    if (pause < std::chrono::milliseconds(20)) pause *= 2;
  }
}

}  // namespace zvl
