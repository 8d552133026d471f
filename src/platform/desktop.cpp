#include "platform/desktop.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/process.h"

namespace zvl {

namespace {

constexpr std::size_t kErrorRoom = 64 * 1024;
constexpr std::size_t kErrorShown = 2000;

// A memory file for the program's error channel. Its size is fixed and sealed, so a program
// that outlives the watch and goes on writing costs at most that much; writes past the end
// fail. -1 when none can be made.
int ErrorChannel() {
  const int fd = ::memfd_create("zorvel-opener", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) return -1;
  if (::ftruncate(fd, kErrorRoom) != 0 ||
      ::fcntl(fd, F_ADD_SEALS, F_SEAL_GROW | F_SEAL_SHRINK | F_SEAL_SEAL) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// What the program wrote, from the start of the channel up to the first byte never written.
std::string ReadErrorChannel(int fd) {
  std::string text(kErrorShown, '\0');
  const ssize_t n = ::pread(fd, text.data(), text.size(), 0);
  text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  text.resize(::strnlen(text.c_str(), text.size()));
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

bool StartDesktopProgram(const std::vector<std::string>& argv, int watchMs,
                         const std::function<void()>& pump, std::string* error) {
  auto fail = [error](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  const int errors = ErrorChannel();
  if (errors < 0) return fail(std::strerror(errno));
  ProcessRequest request;
  request.argv = argv;
  request.out = ChildStream::Inherit;
  request.err = ChildStream::Descriptor;
  request.errFd = errors;
  request.newSession = true;
  request.detach = true;  // once the watch is over the program is nobody's child to wait for
  ChildProcess child;
  std::string why;
  if (!child.Start(request, why)) {
    ::close(errors);
    return fail(why);
  }
  const bool ended = child.Wait(watchMs > 0 ? watchMs : 1, pump);
  const int code = ended ? child.ExitCode() : 0;
  const std::string said = ReadErrorChannel(errors);
  ::close(errors);
  if (code <= 0) return true;  // still running, or ended well (or reaped elsewhere)
  return fail(said.empty() ? argv[0] + ": exit status " + std::to_string(code) : said);
}

}  // namespace zvl
