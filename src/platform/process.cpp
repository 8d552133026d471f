#include "platform/process.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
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

// Everything the child needs, made before the fork: after it only async-signal-safe calls.
struct Prepared {
  std::string path;
  std::vector<std::string> args, env;
  std::vector<char*> argv, envp;
  std::vector<std::pair<int, int>> moves;  // {child's number, ours}
  std::vector<int> parked;                 // room for the moves' sources, sized before fork
  std::vector<int> childEnds;              // pipe ends that belong to the child only
  int devNull = -1;
  int highest = 2;

  ~Prepared() {
    if (devNull >= 0) ::close(devNull);
    for (int fd : childEnds) ::close(fd);
  }
};

void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

std::string NameOf(const std::string& entry) { return entry.substr(0, entry.find('=')); }

std::vector<std::string> Environment(const ProcessRequest& r) {
  auto dropped = [&r](const std::string& name) {
    for (const std::string& set : r.setEnv)
      if (NameOf(set) == name) return true;
    return std::find(r.unsetEnv.begin(), r.unsetEnv.end(), name) != r.unsetEnv.end();
  };
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e)
    if (!dropped(NameOf(*e))) env.emplace_back(*e);
  for (const std::string& set : r.setEnv)
    if (set.find('=') != std::string::npos) env.push_back(set);
  return env;
}

std::vector<char*> Pointers(std::vector<std::string>& items) {
  std::vector<char*> p;
  for (auto& s : items) p.push_back(s.data());
  p.push_back(nullptr);
  return p;
}

// A pipe; both ends close-on-exec.
bool MakePipe(int ends[2], std::string& error) {
  if (::pipe2(ends, O_CLOEXEC) == 0) return true;
  error = std::strerror(errno);
  return false;
}

// A pipe already holding `data`, of which only the read end is returned.
int FilledPipe(const std::string& data, std::string& error) {
  int p[2];
  if (!MakePipe(p, error)) return -1;
  // Never blocks: data that does not fit the pipe is an error, not a hang.
  ::fcntl(p[1], F_SETFL, O_NONBLOCK);
  std::size_t done = 0;
  while (done < data.size()) {
    ssize_t w = ::write(p[1], data.data() + done, data.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) break;
    done += static_cast<std::size_t>(w);
  }
  ::close(p[1]);
  if (done == data.size()) return p[0];
  ::close(p[0]);
  error = "input for the program too long";
  return -1;
}

// Where a collected stream goes: a pipe (its read end into `readEnd`, the write end the
// child's) or, with `inMemory`, a memory file both share, read once the child has ended.
bool CollectInto(bool inMemory, Prepared& p, int& source, int& readEnd, std::string& error) {
  if (inMemory) {
    int fd = ::memfd_create("zvl-collected", MFD_CLOEXEC);
    if (fd < 0) return error = std::strerror(errno), false;
    readEnd = source = fd;
    return true;
  }
  int ends[2];
  if (!MakePipe(ends, error)) return false;
  readEnd = ends[0];
  source = ends[1];
  p.childEnds.push_back(ends[1]);
  return true;
}

// The source for one standard stream, or -1 for "leave ours"; a Collect stream's read end goes
// into `readEnd`.
bool StreamSource(ChildStream how, int given, bool inMemory, Prepared& p, int& source, int& readEnd,
                  std::string& error) {
  source = -1;
  switch (how) {
    case ChildStream::Null: source = p.devNull; return true;
    case ChildStream::Inherit: return true;
    case ChildStream::Descriptor:
      if (given < 0) return error = "no descriptor given for a stream", false;
      source = given;
      return true;
    case ChildStream::Collect: return CollectInto(inMemory, p, source, readEnd, error);
  }
  return true;
}

void Move(Prepared& p, int target, int source) {
  if (source < 0) return;
  p.moves.emplace_back(target, source);
  p.highest = std::max(p.highest, target);
}

struct Pipes {
  int out = -1, err = -1, status = -1;
  void CloseAll() {
    CloseFd(out);
    CloseFd(err);
    CloseFd(status);
  }
};

bool Prepare(const ProcessRequest& r, Prepared& p, Pipes& pipes, std::string& error) {
  if (r.argv.empty()) return error = "no program given", false;
  p.path = FindProgram(r.argv[0]);
  if (p.path.empty()) return error = r.argv[0] + ": " + std::strerror(ENOENT), false;
  p.args = r.argv;
  p.env = Environment(r);
  p.argv = Pointers(p.args);
  p.envp = Pointers(p.env);
  p.devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (p.devNull < 0) return error = std::strerror(errno), false;
  int source = -1;
  if (r.in == ChildStream::Collect) return error = "standard input cannot be collected", false;
  const bool mem = r.collectInMemory;
  if (!StreamSource(r.in, r.inFd, mem, p, source, pipes.out, error)) return false;
  Move(p, 0, source);
  if (!StreamSource(r.out, r.outFd, mem, p, source, pipes.out, error)) return false;
  Move(p, 1, source);
  if (r.errToOut) {
    Move(p, 2, source);
  } else {
    if (!StreamSource(r.err, r.errFd, mem, p, source, pipes.err, error)) return false;
    Move(p, 2, source);
  }
  for (const auto& [number, ours] : r.handOver) Move(p, number, ours);
  for (const auto& [number, data] : r.inputs) {
    int readEnd = FilledPipe(data, error);
    if (readEnd < 0) return false;
    p.childEnds.push_back(readEnd);
    Move(p, number, readEnd);
  }
  if (r.statusFd >= 0) {
    if (!StreamSource(ChildStream::Collect, -1, mem, p, source, pipes.status, error)) return false;
    Move(p, r.statusFd, source);
  }
  p.parked.assign(p.moves.size(), -1);
  return true;
}

[[noreturn]] void Fail(int reportFd, int error) {
  (void)!::write(reportFd, &error, sizeof error);
  ::_exit(127);
}

// In the program's own process: async-signal-safe calls only.
[[noreturn]] void ExecChild(const ProcessRequest& r, Prepared& p, int reportFd) {
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  struct sigaction dfl = {};
  dfl.sa_handler = SIG_DFL;
  for (int sig : {SIGPIPE, SIGCHLD, SIGINT, SIGQUIT, SIGTERM}) ::sigaction(sig, &dfl, nullptr);
  if (r.newSession) ::setsid();
  if (!r.cwd.empty() && ::chdir(r.cwd.c_str()) != 0) Fail(reportFd, errno);
  // Every source is parked above the numbers handed out first, so that no move overwrites a
  // source another move still needs.
  const int floor = p.highest + 1;
  reportFd = ::fcntl(reportFd, F_DUPFD_CLOEXEC, floor);
  if (reportFd < 0) ::_exit(127);
  for (std::size_t i = 0; i < p.moves.size(); ++i) {
    p.parked[i] = ::fcntl(p.moves[i].second, F_DUPFD_CLOEXEC, floor);
    if (p.parked[i] < 0) Fail(reportFd, errno);
  }
  for (std::size_t i = 0; i < p.moves.size(); ++i)
    if (::dup2(p.parked[i], p.moves[i].first) < 0) Fail(reportFd, errno);
  if (!r.keepOpenDescriptors && ::syscall(SYS_close_range, floor, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
    for (int fd = floor; fd < 65536; ++fd)
      if (fd != reportFd) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  // Numbers below the floor that were not handed out are not the child's either.
  if (!r.keepOpenDescriptors) {
    for (int fd = 3; fd < floor; ++fd) {
      bool given = false;
      for (const auto& m : p.moves) given = given || m.first == fd;
      if (!given) ::close(fd);
    }
  }
  ::execve(p.path.c_str(), p.argv.data(), p.envp.data());
  Fail(reportFd, errno);
}

// Starts the program through the C library's posix_spawn, which shares this process's memory
// until the exec instead of copying its maps (a fork's copy and the page faults after it cost
// more than a short helper run on a virtual machine). The same descriptors, signals, session
// and folder as ExecChild. Returns 0 or the error that kept the program from starting.
int Spawn(const ProcessRequest& r, Prepared& p, pid_t& pid) {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (int sig : {SIGPIPE, SIGCHLD, SIGINT, SIGQUIT, SIGTERM}) sigaddset(&defaults, sig);
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  if (r.newSession) flags |= POSIX_SPAWN_SETSID;
  posix_spawnattr_setflags(&attr, flags);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  int fault = 0;
  if (!r.cwd.empty()) fault = posix_spawn_file_actions_addchdir_np(&actions, r.cwd.c_str());
  // Every source is parked above the numbers handed out, so that no move overwrites a source
  // another move still needs; the parked copies close on exec and here after the start.
  const int floor = p.highest + 1;
  for (std::size_t i = 0; i < p.moves.size() && !fault; ++i) {
    p.parked[i] = ::fcntl(p.moves[i].second, F_DUPFD_CLOEXEC, floor);
    fault = p.parked[i] < 0
                ? errno
                : posix_spawn_file_actions_adddup2(&actions, p.parked[i], p.moves[i].first);
  }
  if (!r.keepOpenDescriptors) {
    // Numbers below the floor that were not handed out are not the child's, nor any above.
    for (int fd = 3; fd < floor && !fault; ++fd) {
      bool given = false;
      for (const auto& m : p.moves) given = given || m.first == fd;
      if (!given) fault = posix_spawn_file_actions_addclose(&actions, fd);
    }
    if (!fault) fault = posix_spawn_file_actions_addclosefrom_np(&actions, floor);
  }
  if (!fault)
    fault = posix_spawn(&pid, p.path.c_str(), &actions, &attr, p.argv.data(), p.envp.data());
  for (int& fd : p.parked) CloseFd(fd);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  return fault;
}

void Reap(pid_t pid, int& status) {
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

int ExitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 127;
}

// The go-between of a detached start: starts the program, waits for it and leaves with its
// exit code. Killed, it leaves the program to the system, which reaps it.
[[noreturn]] void GoBetween(const ProcessRequest& r, Prepared& p, int reportFd) {
  pid_t child = ::_Fork();
  if (child == 0) ExecChild(r, p, reportFd);
  if (child < 0) Fail(reportFd, errno);
  ::close_range(0, ~0U, 0);  // no pipe of ours stays open for longer than the program
  int status = 0;
  Reap(child, status);
  ::_exit(ExitCodeOf(status));
}

// A detached start: the go-between is forked, and reports through a pipe why the program
// could not start (the pipe closes on the program's exec).
bool ForkDetached(const ProcessRequest& request, Prepared& p, pid_t& started, std::string& error) {
  int report[2];
  if (!MakePipe(report, error)) return false;
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(report[0]);
    GoBetween(request, p, report[1]);
  }
  int fault = errno;
  ::close(report[1]);
  if (pid < 0) {
    ::close(report[0]);
    return error = std::strerror(fault), false;
  }
  int childError = 0;
  ssize_t got;
  while ((got = ::read(report[0], &childError, sizeof childError)) < 0 && errno == EINTR) {
  }
  ::close(report[0]);
  if (got == static_cast<ssize_t>(sizeof childError)) {
    int status = 0;
    Reap(pid, status);
    return error = request.argv[0] + ": " + std::strerror(childError), false;
  }
  started = pid;
  return true;
}

}  // namespace

std::string FindProgram(const std::string& name) {
  auto runnable = [](const std::string& path) {
    struct stat sb {};
    return ::stat(path.c_str(), &sb) == 0 && S_ISREG(sb.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
  };
  if (name.empty()) return {};
  if (name.find('/') != std::string::npos) return runnable(name) ? name : std::string();
  const char* env = std::getenv("PATH");
  std::string dirs = env && *env ? env : "/usr/local/bin:/usr/bin:/bin";
  std::size_t from = 0;
  for (;;) {
    const auto colon = dirs.find(':', from);
    std::string dir =
        dirs.substr(from, colon == std::string::npos ? std::string::npos : colon - from);
    const std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + name;
    if (runnable(candidate)) return candidate;
    if (colon == std::string::npos) return {};
    from = colon + 1;
  }
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0) Kill();
  ClosePipes();
  CloseFd(pidFd_);
  ReleaseCpu();
}

namespace {

// Holds the calling thread on the processor it runs on; the processors it had go to `held`,
// which stays empty (nothing changed) where the system does not tell or allow it.
void HoldThisCpu(std::vector<unsigned char>& held) {
  cpu_set_t all, one;
  const int cpu = ::sched_getcpu();
  if (cpu < 0 || cpu >= CPU_SETSIZE || ::sched_getaffinity(0, sizeof all, &all) != 0) return;
  CPU_ZERO(&one);
  CPU_SET(cpu, &one);
  if (::sched_setaffinity(0, sizeof one, &one) != 0) return;
  held.assign(reinterpret_cast<unsigned char*>(&all),
              reinterpret_cast<unsigned char*>(&all) + sizeof all);
}

// Gives a thread or process back the processors held for it.
void GiveCpus(pid_t who, const std::vector<unsigned char>& held) {
  cpu_set_t all;
  std::memcpy(&all, held.data(), sizeof all);
  ::sched_setaffinity(who, sizeof all, &all);
}

}  // namespace

void ChildProcess::ReleaseCpu() {
  if (heldCpus_.empty()) return;
  GiveCpus(0, heldCpus_);
  heldCpus_.clear();
}

bool ChildProcess::Start(const ProcessRequest& request, std::string& error) {
  if (Started()) return error = "a program was started already", false;
  Prepared p;
  Pipes pipes;
  if (!Prepare(request, p, pipes, error)) {
    pipes.CloseAll();
    return false;
  }
  pid_t pid = -1;
  if (!request.detach) {
    if (request.waitOnThisCpu) HoldThisCpu(heldCpus_);
    if (int fault = Spawn(request, p, pid)) {
      ReleaseCpu();
      pipes.CloseAll();
      return error = request.argv[0] + ": " + std::strerror(fault), false;
    }
    // The child has made its exec here; from now on it may go where the system sends it.
    if (!heldCpus_.empty()) GiveCpus(pid, heldCpus_);
  } else if (!ForkDetached(request, p, pid, error)) {
    pipes.CloseAll();
    return false;
  }
  pid_ = pid;
  started_ = true;
  pidFd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  outPipe_ = pipes.out;
  errPipe_ = pipes.err;
  statusPipe_ = pipes.status;
  inMemory_ = request.collectInMemory;
  return true;
}

void ChildProcess::ReadMemoryFiles() {
  char buf[16384];
  for (auto [fd, sink] :
       {std::pair{&outPipe_, &output_}, {&errPipe_, &errors_}, {&statusPipe_, &status_}}) {
    if (*fd < 0) continue;
    // The child moved the shared offset as it wrote: read from the start.
    off_t at = 0;
    for (;;) {
      ssize_t got = ::pread(*fd, buf, sizeof buf, at);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      sink->append(buf, static_cast<std::size_t>(got));
      at += got;
    }
    CloseFd(*fd);
  }
}

void ChildProcess::ReadPipes(int waitMs) {
  pollfd fds[4];
  int* owners[4];
  std::string* sinks[4];
  int n = 0;
  auto add = [&](int& fd, std::string& sink) {
    if (fd < 0) return;
    fds[n] = {fd, POLLIN, 0};
    owners[n] = &fd;
    sinks[n++] = &sink;
  };
  if (!inMemory_) {
    add(outPipe_, output_);
    add(errPipe_, errors_);
    add(statusPipe_, status_);
  }
  const int pipes = n;
  // The child's end wakes the wait at once: its pipes close a moment before it can be reaped,
  // and a plain pause there would hold every run up for the pause's length.
  if (pidFd_ >= 0) fds[n++] = {pidFd_, POLLIN, 0};
  if (n == 0) {
    if (waitMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
    return;
  }
  if (::poll(fds, static_cast<nfds_t>(n), waitMs) <= 0) return;
  char buf[16384];
  for (int i = 0; i < pipes; ++i) {
    if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    ssize_t got = ::read(fds[i].fd, buf, sizeof buf);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0)
      CloseFd(*owners[i]);
    else
      sinks[i]->append(buf, static_cast<std::size_t>(got));
  }
}

bool ChildProcess::Reaped() {
  if (pid_ <= 0) return true;
  int status = 0;
  pid_t done = ::waitpid(pid_, &status, WNOHANG);
  if (done == 0 || (done < 0 && errno == EINTR)) return false;
  if (done == pid_) {
    exitCode_ = ExitCodeOf(status);
    signalled_ = WIFSIGNALED(status);
  }
  // Otherwise somebody else reaped it: it has ended, with no code to tell.
  pid_ = -1;
  CloseFd(pidFd_);
  ReleaseCpu();
  return true;
}

bool ChildProcess::Wait(long timeoutMs, const std::function<void()>& pump) {
  if (ended_) return true;
  if (!Started()) return false;
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  const int longest = pump ? 10 : 20;
  int pause = 1;
  for (;;) {
    bool reaped = Reaped();
    if (reaped && inMemory_) ReadMemoryFiles();
    if (reaped && outPipe_ < 0 && errPipe_ < 0 && statusPipe_ < 0) return ended_ = true;
    if (timeoutMs > 0 && Clock::now() >= deadline) return false;
    // Without a caller to serve in between, the wait sleeps until output comes or the child
    // ends (its pidfd wakes it), so that a long run costs no wake-ups.
    int wait = pause;
    if (!pump && pidFd_ >= 0) {
      wait = -1;
      if (timeoutMs > 0) {
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        wait = static_cast<int>(std::clamp<long long>(left, 1, 60000));
      }
    }
    ReadPipes(wait);
    if (pump) pump();
    pause = std::min(pause * 2, longest);
  }
}

void ChildProcess::Kill() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    int status = 0;
    Reap(pid_, status);
    exitCode_ = ExitCodeOf(status);
    signalled_ = WIFSIGNALED(status);
    pid_ = -1;
  }
  CloseFd(pidFd_);
  ReleaseCpu();
  if (started_) ended_ = true;
  ClosePipes();
}

void ChildProcess::ClosePipes() {
  CloseFd(outPipe_);
  CloseFd(errPipe_);
  CloseFd(statusPipe_);
}

}  // namespace zvl
