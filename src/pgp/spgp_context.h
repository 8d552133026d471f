#pragma once
// GPGME contexts of the engine (spgp_engine.h): one per call, OpenPGP, offline (no key
// server is ever asked, so reading a message tells nobody), loopback pinentry when the
// caller brings a passphrase.
#include <gpgme.h>

#include <optional>
#include <string>

namespace zvl::gpg {

// What the passphrase callback hands to GnuPG, and what it saw.
struct PassphraseHook {
  std::string passphrase;
  bool asked = false;
  bool rejected = false;  // GnuPG said the passphrase it got was wrong
};

class Context {
 public:
  // passphrase: nullopt leaves the asking to GnuPG's own pinentry; a value goes through
  // loopback pinentry and `hook`.
  Context(const std::optional<std::string>& passphrase = std::string());
  ~Context();
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;
  gpgme_ctx_t get() const { return ctx_; }
  gpgme_error_t error() const { return error_; }
  const PassphraseHook& hook() const { return hook_; }
  // The call's result with a rejected passphrase made GPG_ERR_BAD_PASSPHRASE.
  gpgme_error_t Judge(gpgme_error_t err) const;

 private:
  gpgme_ctx_t ctx_ = nullptr;
  gpgme_error_t error_ = 0;
  PassphraseHook hook_;
};

// GPGME set up once per process.
void InitGpgme();

// While an object lives, every context made (and PublicRingFile) uses the GnuPG home `home`
// instead of the user's: keys can be read and merged apart from the user's ring. Scopes nest;
// the one before comes back on leaving.
class ScopedHome {
 public:
  explicit ScopedHome(const std::string& home);
  ~ScopedHome();
  ScopedHome(const ScopedHome&) = delete;
  ScopedHome& operator=(const ScopedHome&) = delete;

 private:
  std::string previous_;
};

// The home a ScopedHome put in place; empty for the user's own.
const std::string& HomeOverride();

// An output file made safely: the bytes go to a new file of our own beside the target
// (created exclusively, mode 0600, never through a link), which replaces the target only when
// the work succeeded. A file that was there before is never truncated, and never removed on a
// failure; a link at the target's name is replaced, not followed.
class NewOutput {
 public:
  explicit NewOutput(const std::string& target);
  ~NewOutput();
  NewOutput(const NewOutput&) = delete;
  NewOutput& operator=(const NewOutput&) = delete;
  int fd() const { return fd_; }
  const std::string& path() const { return temp_; }  // where the bytes go until Commit
  // Closes the file; puts it in the target's place when `success`, else removes it. False
  // when it could not be put in place.
  bool Commit(bool success);

 private:
  std::string target_, temp_;
  int fd_ = -1;
};

// A data object over a NewOutput; frees and closes on destruction (removing the new file).
class OutputFile {
 public:
  explicit OutputFile(const std::string& path);
  ~OutputFile();
  gpgme_data_t data() const { return data_; }
  bool ok() const { return data_ != nullptr; }
  // Closes the file: in the target's place on success, removed on failure. False when the
  // target could not be replaced.
  bool Finish(bool success);

 private:
  NewOutput out_;
  gpgme_data_t data_ = nullptr;
};

// A data object holding bytes (copied).
class InputData {
 public:
  explicit InputData(const std::string& bytes);
  ~InputData();
  gpgme_data_t data() const { return data_; }

 private:
  gpgme_data_t data_ = nullptr;
};

}  // namespace zvl::gpg
