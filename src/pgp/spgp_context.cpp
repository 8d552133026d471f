/*
 * Ties GPGME contexts, data objects and output files to C++ objects that release them on every way
 * out. A Context takes its GnuPG home and passphrase when it is built, so a later ScopedHome does
 * not affect it. During an operation GPGME calls back into the context's hook, and Judge then uses
 * what the hook saw to interpret the error. Output goes to a temporary file that is discarded
 * unless the caller explicitly finishes with success. The home override is a single string shared
 * by the whole process.
 */
#include "pgp/spgp_context.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <filesystem>

#include "platform/files.h"

namespace zvl::gpg {

namespace {

gpgme_error_t GivePassphrase(void* hook, const char* /*uidHint*/, const char* /*info*/,
                             int prevWasBad, int fd) {
  auto* h = static_cast<PassphraseHook*>(hook);
  if (prevWasBad) {
    // One try only: a second ask would hand GnuPG the same wrong text again.
    h->rejected = true;
    return gpg_error(GPG_ERR_BAD_PASSPHRASE);
  }
  h->asked = true;
  // GPGME expects the passphrase to end with a line feed. This second copy is wiped below whether
  // or not the write succeeded.
  std::string line = h->passphrase + "\n";
  gpgme_ssize_t done = gpgme_io_writen(fd, line.data(), line.size());
  std::fill(line.begin(), line.end(), '@');
  return done == 0 ? 0 : gpgme_error_from_errno(errno);
}

// GnuPG reports a wrong passphrase through the status line BAD_PASSPHRASE, which reaches us as
// a second call of the callback or as the operation's error.
bool IsPassphraseError(gpgme_error_t err) {
  auto code = gpgme_err_code(err);
  return code == GPG_ERR_BAD_PASSPHRASE || code == GPG_ERR_NO_PASSPHRASE;
}

// A static inside a function is built on first use, so it is ready even if called while other
// globals are being set up.
std::string& Override() {
  static std::string home;
  return home;
}

}  // namespace

ScopedHome::ScopedHome(const std::string& home) : previous_(Override()) { Override() = home; }
ScopedHome::~ScopedHome() { Override() = previous_; }
const std::string& HomeOverride() { return Override(); }

// The static initialiser runs once, even with several threads calling. The version check must be
// GPGME's first call; the locale set afterwards, with a null context, becomes the default for
// contexts made later.
void InitGpgme() {
  static const bool done = [] {
    gpgme_check_version(nullptr);
    std::setlocale(LC_CTYPE, "");
    gpgme_set_locale(nullptr, LC_CTYPE, std::setlocale(LC_CTYPE, nullptr));
    return true;
  }();
  (void)done;
}

// A constructor cannot return a failure, so the first error is kept and callers must look at
// error() before using the context.
Context::Context(const std::optional<std::string>& passphrase) {
  InitGpgme();
  error_ = gpgme_new(&ctx_);
  if (error_) {
    ctx_ = nullptr;
    return;
  }
  error_ = gpgme_set_protocol(ctx_, GPGME_PROTOCOL_OpenPGP);
  // The null file name keeps the default gpg program; just the home folder changes.
  if (!error_ && !Override().empty())
    error_ = gpgme_ctx_set_engine_info(ctx_, GPGME_PROTOCOL_OpenPGP, nullptr, Override().c_str());
  gpgme_set_offline(ctx_, 1);
  // Conventional passphrases are never kept by the agent: each try is a real test.
  gpgme_set_ctx_flag(ctx_, "no-symkey-cache", "1");
  if (passphrase) {
    hook_.passphrase = *passphrase;
    if (!error_) error_ = gpgme_set_pinentry_mode(ctx_, GPGME_PINENTRY_MODE_LOOPBACK);
    // GPGME keeps the address of hook_, which is why a Context must not be copied or moved.
    gpgme_set_passphrase_cb(ctx_, GivePassphrase, &hook_);
  }
}

Context::~Context() {
  std::fill(hook_.passphrase.begin(), hook_.passphrase.end(), '@');
  if (ctx_) gpgme_release(ctx_);
}

// Once a passphrase was rejected, whatever error GnuPG ends with, a cancelled operation for
// example, is reported as a bad passphrase. Success is passed on untouched.
gpgme_error_t Context::Judge(gpgme_error_t err) const {
  if (!err) return err;
  if (hook_.rejected || IsPassphraseError(err)) return gpg_error(GPG_ERR_BAD_PASSPHRASE);
  return err;
}

NewOutput::NewOutput(const std::string& target) : target_(target) {
  std::filesystem::path t(target);
  // The temporary file must share the target's folder, because rename works only within one file
  // system. A bare file name means the current folder.
  std::filesystem::path folder = t.parent_path().empty() ? "." : t.parent_path();
  std::filesystem::path made = CreateTempFile(folder);
  if (made.empty()) return;
  temp_ = made.string();
  fd_ = open(temp_.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd_ < 0) unlink(temp_.c_str()), temp_.clear();
}

NewOutput::~NewOutput() { Commit(false); }

// Works once: clearing temp_ makes later calls return false without effect, so the destructor
// cannot undo a successful commit.
bool NewOutput::Commit(bool success) {
  if (temp_.empty()) return false;
  // Some file systems report a failed write only on close, so an error here must keep the
  // incomplete file from replacing the target.
  if (fd_ >= 0 && close(fd_) != 0) success = false;
  fd_ = -1;
  if (success && rename(temp_.c_str(), target_.c_str()) != 0) success = false;
  if (!success) unlink(temp_.c_str());
  temp_.clear();
  return success;
}

OutputFile::OutputFile(const std::string& path) : out_(path) {
  InitGpgme();
  if (out_.fd() < 0) return;
  if (gpgme_data_new_from_fd(&data_, out_.fd())) data_ = nullptr;
}

OutputFile::~OutputFile() { Finish(false); }

bool OutputFile::Finish(bool success) {
  // Released before Commit closes the descriptor, since the data object works on it and does not
  // close it itself.
  if (data_) gpgme_data_release(data_);
  data_ = nullptr;
  return out_.Commit(success);
}

InputData::InputData(const std::string& bytes) {
  InitGpgme();
  if (gpgme_data_new_from_mem(&data_, bytes.data(), bytes.size(), 1)) data_ = nullptr;
}

InputData::~InputData() {
  if (data_) gpgme_data_release(data_);
}

}  // namespace zvl::gpg
