#pragma once
// Hands a passphrase to our pgp the way PGP 2.6 took it: from a descriptor named in the
// environment variable PGPPASSFD, never from the command line. The object holds a pipe with
// the passphrase in it; its read end is inherited by the command the runner starts, and
// CommandPrefix() names it for the shell: "PGPPASSFD=<n> pgp +bat ...". The display text of
// such a line needs no stand-in: it holds the descriptor's number, not the passphrase.
#include <string>

namespace zvl {

class PgpPassphraseFd {
 public:
  explicit PgpPassphraseFd(const std::string& passphrase);
  ~PgpPassphraseFd();  // closes the read end (the child keeps its own copy)
  PgpPassphraseFd(const PgpPassphraseFd&) = delete;
  PgpPassphraseFd& operator=(const PgpPassphraseFd&) = delete;

  bool ok() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  // "PGPPASSFD=<n> " to put before "pgp"; empty when the pipe could not be made.
  std::string CommandPrefix() const;

 private:
  int fd_ = -1;
};

}  // namespace zvl
