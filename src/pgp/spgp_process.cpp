#include "pgp/spgp_process.h"

#include <fcntl.h>
#include <gpgme.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace zvl::gpg {

namespace {

// Pipe ends kept at numbers of 10 and up, close-on-exec, so that no end can collide with a
// descriptor number the child is to receive.
bool HighPipe(int ends[2]) {
  int raw[2];
  if (pipe2(raw, O_CLOEXEC) != 0) return false;
  for (int i = 0; i < 2; ++i) {
    ends[i] = fcntl(raw[i], F_DUPFD_CLOEXEC, 10);
    close(raw[i]);
  }
  if (ends[0] < 0 || ends[1] < 0) {
    if (ends[0] >= 0) close(ends[0]);
    if (ends[1] >= 0) close(ends[1]);
    return false;
  }
  return true;
}

std::vector<std::string> MergedEnvironment(const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) {
    std::string entry = *e;
    std::string name = entry.substr(0, entry.find('='));
    bool replaced = false;
    for (const auto& x : extra) replaced = replaced || x.substr(0, x.find('=')) == name;
    if (!replaced) env.push_back(entry);
  }
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

std::vector<char*> Pointers(std::vector<std::string>& items) {
  std::vector<char*> p;
  for (auto& s : items) p.push_back(s.data());
  p.push_back(nullptr);
  return p;
}

void Drain(int outFd, int statusFd, std::string& out, std::string& status) {
  char buf[4096];
  while (outFd >= 0 || statusFd >= 0) {
    pollfd fds[2];
    int n = 0;
    if (outFd >= 0) fds[n++] = {outFd, POLLIN, 0};
    if (statusFd >= 0) fds[n++] = {statusFd, POLLIN, 0};
    if (poll(fds, n, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < n; ++i) {
      if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t got = read(fds[i].fd, buf, sizeof buf);
      if (got < 0 && errno == EINTR) continue;
      int& which = fds[i].fd == outFd ? outFd : statusFd;
      std::string& sink = fds[i].fd == outFd ? out : status;
      if (got <= 0) {
        close(which);
        which = -1;
      } else {
        sink.append(buf, static_cast<std::size_t>(got));
      }
    }
  }
}

}  // namespace

ChildResult RunChild(const ChildRun& run) {
  ChildResult result;
  if (run.argv.empty()) return result;
  std::vector<int> toClose;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  int outPipe[2] = {-1, -1}, statusPipe[2] = {-1, -1};
  bool ok = HighPipe(outPipe);
  if (ok) {
    posix_spawn_file_actions_adddup2(&fa, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&fa, outPipe[1], 2);
  }
  if (ok && run.statusFd >= 0) {
    ok = HighPipe(statusPipe);
    if (ok) posix_spawn_file_actions_adddup2(&fa, statusPipe[1], run.statusFd);
  }
  int highest = run.statusFd > 2 ? run.statusFd : 2;
  for (const auto& [fd, data] : run.inputs) {
    int p[2];
    if (!ok || !HighPipe(p)) {
      ok = false;
      break;
    }
    // The data fits into the pipe, so it can be written before the child starts.
    std::size_t done = 0;
    while (done < data.size()) {
      ssize_t w = write(p[1], data.data() + done, data.size() - done);
      if (w <= 0 && errno != EINTR) break;
      if (w > 0) done += static_cast<std::size_t>(w);
    }
    close(p[1]);
    toClose.push_back(p[0]);
    posix_spawn_file_actions_adddup2(&fa, p[0], fd);
    if (fd > highest) highest = fd;
  }
  posix_spawn_file_actions_addclosefrom_np(&fa, highest + 1);
  pid_t pid = -1;
  if (ok) {
    auto args = run.argv;
    auto env = MergedEnvironment(run.env);
    auto argp = Pointers(args);
    auto envp = Pointers(env);
    ok = posix_spawn(&pid, argp[0], &fa, nullptr, argp.data(), envp.data()) == 0;
  }
  posix_spawn_file_actions_destroy(&fa);
  for (int fd : toClose) close(fd);
  if (outPipe[1] >= 0) close(outPipe[1]);
  if (statusPipe[1] >= 0) close(statusPipe[1]);
  if (!ok) {
    if (outPipe[0] >= 0) close(outPipe[0]);
    if (statusPipe[0] >= 0) close(statusPipe[0]);
    return result;
  }
  result.started = true;
  Drain(outPipe[0], statusPipe[0], result.output, result.status);
  int wstatus = 0;
  while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
  }
  result.exitStatus = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  return result;
}

std::string GnupgBinDir() {
  gpgme_check_version(nullptr);
  const char* dir = gpgme_get_dirinfo("bindir");
  return dir ? dir : "/usr/bin";
}

}  // namespace zvl::gpg
