// zvl2dos: runs one outside command line for ZVL2.
//
// ZVL2 starts it in the user's own program folder (the current folder) with one argument, the
// helper line (helper_line.h). The command runs through /bin/sh -c in the line's folder (the
// current folder when none is given); its redirections, the output file's ">>" among them, are
// the shell's. The folder this helper lies in comes first on the command's PATH, so "pgp" and
// the other tools shipped with ZVL2 are found wherever ZVL2 is installed. A tagged line leaves
// the empty file <tag>.TAG in the current folder once the command has ended, whatever its
// outcome, so a waiting ZVL2 knows the job is over. A "P" line waits for Enter afterwards
// when it runs in a terminal.
//
// Passphrases: a lower-case line may come with the descriptor named in PGPPASSFD, from which
// the command reads the passphrase; it is handed on as it is. Any other line has such a
// descriptor closed and the variable removed. A lower-case line is never shown nor stored.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "helper_line.h"

namespace {

constexpr char kPassFdVariable[] = "PGPPASSFD";

// The descriptor named in PGPPASSFD, or -1 when the variable is missing or names none.
int PassDescriptor() {
  const char* v = std::getenv(kPassFdVariable);
  if (!v || !*v) return -1;
  char* end = nullptr;
  long fd = std::strtol(v, &end, 10);
  if (*end != '\0' || fd < 3 || fd > 65535) return -1;
  return ::fcntl(static_cast<int>(fd), F_GETFD) < 0 ? -1 : static_cast<int>(fd);
}

void PreparePassphrase(bool secretLine) {
  int fd = PassDescriptor();
  if (secretLine && fd >= 0) {
    ::fcntl(fd, F_SETFD, 0);  // the command inherits it
    return;
  }
  if (fd >= 0) ::close(fd);
  ::unsetenv(kPassFdVariable);
}

// Puts the folder of this program first on PATH, as the current folder once came first.
void PutOwnFolderFirstOnPath() {
  std::string self(4096, '\0');
  ssize_t n = ::readlink("/proc/self/exe", self.data(), self.size() - 1);
  if (n <= 0) return;
  self.resize(static_cast<std::size_t>(n));
  const std::size_t slash = self.rfind('/');
  if (slash == std::string::npos) return;
  std::string path = self.substr(0, slash == 0 ? 1 : slash);
  if (path.find(':') != std::string::npos) return;  // PATH cannot name such a folder
  const char* old = std::getenv("PATH");
  path += ":";
  path += old && *old ? old : "/usr/local/bin:/usr/bin:/bin";
  ::setenv("PATH", path.c_str(), 1);
}

std::string CurrentFolder() {
  std::string buf(4096, '\0');
  for (;;) {
    if (::getcwd(buf.data(), buf.size())) return std::string(buf.c_str());
    if (errno != ERANGE) return ".";
    buf.resize(buf.size() * 2);
  }
}

int RunCommand(const zvl2dos::HelperLine& line) {
  // Like system(): an interrupt from the terminal is the command's to take.
  struct sigaction ignore = {};
  struct sigaction oldInt = {};
  struct sigaction oldQuit = {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGINT, &ignore, &oldInt);
  ::sigaction(SIGQUIT, &ignore, &oldQuit);
  std::fflush(nullptr);
  pid_t child = ::fork();
  if (child < 0) {
    std::fprintf(stderr, "zvl2dos: cannot start the command: %s\n", std::strerror(errno));
    return 127;
  }
  if (child == 0) {
    ::sigaction(SIGINT, &oldInt, nullptr);
    ::sigaction(SIGQUIT, &oldQuit, nullptr);
    if (!line.folder.empty() && ::chdir(line.folder.c_str()) != 0) {
      std::fprintf(stderr, "zvl2dos: cannot use the folder %s: %s\n", line.folder.c_str(),
                   std::strerror(errno));
      ::_exit(127);
    }
    ::execl("/bin/sh", "sh", "-c", line.command.c_str(), static_cast<char*>(nullptr));
    std::fprintf(stderr, "zvl2dos: cannot run /bin/sh: %s\n", std::strerror(errno));
    ::_exit(127);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  ::sigaction(SIGINT, &oldInt, nullptr);
  ::sigaction(SIGQUIT, &oldQuit, nullptr);
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 127;
}

void LeaveTagFile(const std::string& programFolder, const std::string& tag) {
  std::string path = programFolder + "/" + tag + ".TAG";
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    std::fprintf(stderr, "zvl2dos: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
    return;
  }
  ::close(fd);
}

void PauseInTerminal() {
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) return;
  std::printf("\nPress Enter to close this window.");
  std::fflush(stdout);
  int c;
  while ((c = std::getchar()) != EOF && c != '\n') {
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string text;
  for (int i = 1; i < argc; ++i) text += (i > 1 ? " " : "") + std::string(argv[i]);
  auto line = zvl2dos::ParseHelperLine(text);
  if (!line) {
    // The line is not repeated: it may hold what must not be shown.
    std::fprintf(stderr, "zvl2dos: the command line is not one ZVL2 makes\n");
    return 2;
  }
  PreparePassphrase(line->Secret());
  PutOwnFolderFirstOnPath();
  const std::string programFolder = CurrentFolder();
  int code = RunCommand(*line);
  if (!line->tag.empty()) LeaveTagFile(programFolder, line->tag);
  if (line->Pause()) PauseInTerminal();
  return code;
}
