/*
 * Runs GnuPG programs as child processes and manages a temporary home folder for them. RunProgram
 * is the base: it forks, feeds the input, drains the output pipes and reaps the child. Gpg puts
 * this home and the batch options in front of the arguments, and the key operations are built on
 * Gpg. GNUPGHOME belongs to the whole process, so the home activated last is the one that programs
 * started without --homedir see. Gpg only returns the result of a run; the key operations throw
 * std::runtime_error when their last gpg run exits with a nonzero status.
 */
#include "support/gnupg_home.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace zvl::test {

namespace {

// Drains the pipes together, so that the child cannot block on one full pipe while we wait on
// another. A descriptor of -1 is skipped; the others are closed at their end of file.
void ReadAll(int outFd, int errFd, int statusFd, GpgRun& r) {
  char buf[4096];
  int fds[3] = {outFd, errFd, statusFd};
  std::string* sinks[3] = {&r.out, &r.err, &r.status};
  while (fds[0] >= 0 || fds[1] >= 0 || fds[2] >= 0) {
    pollfd p[3];
    int map[3], n = 0;
    for (int i = 0; i < 3; ++i)
      if (fds[i] >= 0) {
        p[n] = {fds[i], POLLIN, 0};
        // p holds only the open streams, so map leads back to the sink: with standard output
        // closed, p[0] is standard error and map[0] is 1.
        map[n++] = i;
      }
    // After an interrupted poll the revents are still 0, so nothing is read and the outer loop
    // polls again.
    if (poll(p, n, -1) < 0 && errno != EINTR) break;
    for (int k = 0; k < n; ++k) {
      // A hang-up may come without POLLIN; the read must still happen, since its 0 is what retires
      // the stream.
      if (!(p[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t got = read(p[k].fd, buf, sizeof buf);
      if (got <= 0) {
        close(fds[map[k]]);
        fds[map[k]] = -1;
      } else {
        sinks[map[k]]->append(buf, static_cast<std::size_t>(got));
      }
    }
  }
}

}  // namespace

GpgRun RunProgram(const std::vector<std::string>& argv, const std::string& input,
                  const std::vector<std::string>& env, int statusFd) {
  GpgRun r;
  int in[2], out[2], err[2], st[2] = {-1, -1};
  // The close-on-exec flag drops the pipe ends when the child starts its program, while the dup2
  // copies stay open. A child that kept the write end of its own input would never see that input
  // end.
  if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC))
    throw std::runtime_error("pipe failed");
  if (statusFd >= 0 && pipe2(st, O_CLOEXEC)) throw std::runtime_error("pipe failed");
  std::vector<std::string> envCopy;
  for (char** e = environ; *e; ++e) envCopy.emplace_back(*e);
  for (const auto& e : env) envCopy.push_back(e);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    // Comes after the other three, because the wanted number may be one of the pipe ends they copy
    // from.
    if (statusFd >= 0) dup2(st[1], statusFd);
    std::vector<char*> a, e;
    for (const auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
    a.push_back(nullptr);
    for (const auto& s : envCopy) e.push_back(const_cast<char*>(s.c_str()));
    e.push_back(nullptr);
    // Returns only on failure. _exit then leaves without flushing the parent's copied stdio
    // buffers or running its exit handlers.
    execvpe(a[0], a.data(), e.data());
    _exit(127);
  }
  // The parent must let go of the child's ends: while it held a write end, ReadAll would never see
  // end of file.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  if (st[1] >= 0) close(st[1]);
  std::size_t done = 0;
  while (done < input.size()) {
    ssize_t w = write(in[1], input.data() + done, input.size() - done);
    if (w <= 0) break;
    done += static_cast<std::size_t>(w);
  }
  // Tells the child that its input is complete.
  close(in[1]);
  ReadAll(out[0], err[0], st[0], r);
  int status = 0;
  waitpid(pid, &status, 0);
  // A child ended by a signal has no exit code and gives -1.
  r.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

GnupgHome::GnupgHome() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "zvlgpg.XXXXXX").string();
  // mkdtemp replaces the X characters in the string itself, so tmpl holds the real folder name
  // afterwards.
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
  // Both files have to exist before the first gpg run, which starts the agent that reads its
  // settings from here.
  std::ofstream(path_ / "gpg-agent.conf") << "s2k-count 65536\n";
  std::ofstream(path_ / "gpg.conf") << "no-auto-key-retrieve\nno-auto-key-locate\n";
  const char* old = std::getenv("GNUPGHOME");
  // Tells an unset variable from an empty one, so that the destructor can restore either.
  hadOldHome_ = old != nullptr;
  if (old) oldHome_ = old;
  Activate();
}

GnupgHome::~GnupgHome() {
  // gpgconf gets no --homedir here, so this home must be the active one, or another home's agent
  // would be stopped.
  Activate();
  RunProgram({"gpgconf", "--kill", "all"});
  if (hadOldHome_)
    setenv("GNUPGHOME", oldHome_.c_str(), 1);
  else
    unsetenv("GNUPGHOME");
  // With an error code, a failed removal does not throw out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

void GnupgHome::Activate() const { setenv("GNUPGHOME", path_.c_str(), 1); }

GpgRun GnupgHome::Gpg(const std::vector<std::string>& args, const std::string& input,
                      bool statusFd) const {
  std::vector<std::string> argv = {"gpg", "--homedir", path_.string(), "--batch", "--no-tty"};
  // The descriptor named here must be the one passed to RunProgram below.
  if (statusFd) argv.insert(argv.end(), {"--status-fd", "3"});
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProgram(argv, input, {}, statusFd ? 3 : -1);
}

std::string GnupgHome::MakeKey(const std::string& userId, const std::string& passphrase,
                               const std::string& expires) {
  // Loopback lets gpg take the passphrase from the command line without a prompt. The "!" freezes
  // the faked clock, so both the key and its subkey get this time.
  std::vector<std::string> common = {"--pinentry-mode",     "loopback",
                                     "--passphrase",        passphrase,
                                     "--faked-system-time", "20200101T000000!"};
  auto args = common;
  args.insert(args.end(), {"--quick-gen-key", userId, "ed25519", "sign", expires});
  GpgRun r = Gpg(args, "", true);
  auto at = r.status.find("KEY_CREATED P ");
  if (r.exitStatus != 0 || at == std::string::npos)
    throw std::runtime_error("key generation failed: " + r.err);
  // The searched text is 14 characters long and the fingerprint that follows has 40 hex digits.
  std::string fpr = r.status.substr(at + 14, 40);
  args = common;
  args.insert(args.end(), {"--quick-add-key", fpr, "cv25519", "encr", expires});
  r = Gpg(args);
  if (r.exitStatus != 0) throw std::runtime_error("subkey failed: " + r.err);
  return fpr;
}

// Uses the certificate gpg stored when it generated the key, so the key must have been made in
// this home, not imported.
void GnupgHome::Revoke(const std::string& fpr) {
  std::ifstream in(path_ / "openpgp-revocs.d" / (fpr + ".rev"));
  std::ostringstream ss;
  ss << in.rdbuf();
  std::string cert = ss.str();
  // The stored certificate's armour line is guarded by a ":" against an accidental import.
  auto guard = cert.find(":-----BEGIN");
  if (guard != std::string::npos) cert.erase(guard, 1);
  GpgRun r = Gpg({"--import"}, cert);
  if (r.exitStatus != 0) throw std::runtime_error("revocation failed: " + r.err);
}

// The mark is kept in this home's trust database and does not travel with an exported key.
void GnupgHome::Disable(const std::string& fpr) {
  GpgRun r = Gpg({"--yes", "--edit-key", fpr, "disable", "quit"});
  if (r.exitStatus != 0) throw std::runtime_error("disable failed: " + r.err);
}

void GnupgHome::GivePublicKeyTo(const std::string& fpr, GnupgHome& other) const {
  GpgRun exp = Gpg({"--armor", "--export", fpr});
  GpgRun imp = other.Gpg({"--import"}, exp.out);
  if (imp.exitStatus != 0) throw std::runtime_error("import failed: " + imp.err);
}

void GnupgHome::GiveKeyPairTo(const std::string& fpr, const std::string& passphrase,
                              GnupgHome& other) const {
  GpgRun exp = Gpg({"--pinentry-mode", "loopback", "--passphrase", passphrase, "--armor",
                    "--export-secret-keys", fpr});
  GpgRun imp =
      other.Gpg({"--pinentry-mode", "loopback", "--passphrase", passphrase, "--import"}, exp.out);
  if (imp.exitStatus != 0) throw std::runtime_error("import failed: " + imp.err);
}

// A fingerprint ending in 89ABCDEF gives "0x89ABCDEF"; a text shorter than 8 digits is used whole.
std::string GnupgHome::KeyIdOf(const std::string& fpr) {
  return "0x" + (fpr.size() >= 8 ? fpr.substr(fpr.size() - 8) : fpr);
}

}  // namespace zvl::test
