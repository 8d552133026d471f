#include "pgp/spgp_passfd.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace zvl {

PgpPassphraseFd::PgpPassphraseFd(const std::string& passphrase) {
  int p[2];
  // The write end never leaves this process; the read end stays open across exec.
  if (pipe2(p, O_CLOEXEC) != 0) return;
  std::string line = passphrase + "\n";
  // A passphrase fits the pipe's buffer many times over, so nothing blocks here.
  bool written = line.size() < 60000;
  std::size_t done = 0;
  while (written && done < line.size()) {
    ssize_t w = write(p[1], line.data() + done, line.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) written = false;
    if (w > 0) done += static_cast<std::size_t>(w);
  }
  std::fill(line.begin(), line.end(), '@');
  close(p[1]);
  if (!written || fcntl(p[0], F_SETFD, 0) != 0) {
    close(p[0]);
    return;
  }
  fd_ = p[0];
}

PgpPassphraseFd::~PgpPassphraseFd() {
  if (fd_ >= 0) close(fd_);
}

std::string PgpPassphraseFd::CommandPrefix() const {
  return fd_ < 0 ? std::string() : "PGPPASSFD=" + std::to_string(fd_) + " ";
}

}  // namespace zvl
