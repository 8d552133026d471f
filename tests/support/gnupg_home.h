#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace zvl::test {

// The result of one run of a GnuPG program.
struct GpgRun {
  int exitStatus = -1;
  std::string out;     // standard output
  std::string err;     // standard error
  std::string status;  // --status-fd lines, when asked for with statusFd
};

// A throwaway GnuPG home for PGP tests: a new folder (mode 0700) made GNUPGHOME for the life
// of the object, with an agent that protects keys quickly (tests only). Its keys are made
// with a creation time in the past (so that signatures with a faked signing time of today
// work). The destructor stops the home's agent (gpgconf --kill all), puts the old GNUPGHOME
// back and removes the folder.
class GnupgHome {
 public:
  GnupgHome();
  ~GnupgHome();
  GnupgHome(const GnupgHome&) = delete;
  GnupgHome& operator=(const GnupgHome&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // Makes a key pair, created 2020-01-01: an ed25519 signing key with a cv25519 encryption
  // subkey. userId "Name <a@b>"; an empty passphrase makes an unprotected key; expires "1d"
  // gives a key that expired long ago. Returns the primary fingerprint (upper-case hex).
  std::string MakeKey(const std::string& userId, const std::string& passphrase = "",
                      const std::string& expires = "never");
  void Revoke(const std::string& fpr);
  void Disable(const std::string& fpr);

  // Runs gpg in this home with the arguments (after --batch); `input` goes to its standard
  // input; statusFd true adds --status-fd 3 and collects those lines.
  GpgRun Gpg(const std::vector<std::string>& args, const std::string& input = "",
             bool statusFd = false) const;
  // Copies the public key to another home (a key that home has not certified).
  void GivePublicKeyTo(const std::string& fpr, GnupgHome& other) const;
  // Copies public and private key to another home.
  void GiveKeyPairTo(const std::string& fpr, const std::string& passphrase, GnupgHome& other) const;

  // "0x" + the last 8 hex digits of a fingerprint.
  static std::string KeyIdOf(const std::string& fpr);

  // Makes this home GNUPGHOME again (tests that use two homes switch between them).
  void Activate() const;

 private:
  std::filesystem::path path_;
  std::string oldHome_;
  bool hadOldHome_ = false;
};

// Runs a program (argv[0] a path or a name looked up in PATH) with the environment given
// ("NAME=value" entries added), standard input from `input`; output collected.
GpgRun RunProgram(const std::vector<std::string>& argv, const std::string& input = "",
                  const std::vector<std::string>& env = {}, int statusFd = -1);

}  // namespace zvl::test
