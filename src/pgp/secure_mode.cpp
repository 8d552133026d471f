/*
 * Keeps the configuration encrypted at rest: start-up decrypts it to a short-lived plain copy, and
 * a save encrypts a fresh plain copy over the old file. The settings store reaches this through
 * the SecureConfigStore object that InstallSecureMode places in St(). Open supplies the path to
 * read, Close must follow the reading so that the copy disappears, and Save relies on the
 * passphrase kept by Open or SetConfigPassphrase. That passphrase stays in St() scrambled under a
 * key made for the run, while the SecureMode flag in PData is switched by both Open and Save.
 */
#include "pgp/secure_mode.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <vector>

#include "core/config_file.h"
#include "core/dos_runner.h"
#include "core/first_run.h"
#include "core/language.h"
#include "core/message_box.h"
#include "core/prompts.h"
#include "core/scrambler.h"
#include "core/state.h"
#include "core/text_basics.h"
#include "core/util.h"
#include "core/window_menus.h"
#include "pgp/pgp_decrypt.h"
#include "pgp/pgp_encrypt.h"
#include "platform/files.h"

namespace zvl {

namespace fs = std::filesystem;

namespace {

constexpr char kPrivateFolderPrefix[] = "zvl-secure-";
constexpr int kRetriesOffered = 4;

bool Exists(const fs::path& p) {
  std::error_code ec;
  return fs::exists(p, ec);
}

void BusyPointer(bool busy) { St().mainView->SetBusy(busy); }

// The key is made on first use and then kept. Scrambling and unscrambling both come through here,
// so the key must not change while ConfigPassphrase holds text.
const std::string& RunKey() {
  auto& key = St().PassphraseScrambleKey;
  if (key.empty()) key = NewScrambleKey();
  return key;
}

// A folder of the user's own for the decrypted copy: the work folder (PData 10), else the
// default work folder in the data folder. When neither can be made, a new folder only the
// user may enter, in the system's temporary folder, removed after the reading: the plain
// configuration never lands in a folder others can list.
std::string PrivateFolder() {
  // A reference to the setting itself: a fallback to the default work folder is thereby written
  // back to PData.
  auto& work = St().PData[PD::WorkFolder];
  if (Trim(work).empty()) work = DefaultWorkFolder();
  if (EnsureDirectory(work)) return StripTrailingBackslash(work);
  work = DefaultWorkFolder();
  if (EnsureDirectory(work)) return StripTrailingBackslash(work);
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern =
      std::string(tmp && *tmp ? tmp : "/tmp") + "/" + kPrivateFolderPrefix + "XXXXXX";
  // mkdtemp replaces the X's in place, so it needs a writable, NUL-terminated buffer; the folder
  // it makes has mode 0700.
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (::mkdtemp(buf.data()) == nullptr) return {};
  return std::string(buf.data());
}

// Removes a folder PrivateFolder made in the system's temporary folder (once empty).
void RemovePrivateFolder(const fs::path& folder) {
  // The prefix separates a temporary folder such as "zvl-secure-Ab12Cd" from the user's work
  // folder, which must stay. fs::remove takes only an empty directory, so the copy has to be wiped
  // first.
  if (folder.filename().string().rfind(kPrivateFolderPrefix, 0) != 0) return;
  std::error_code ec;
  fs::remove(folder, ec);
}

// The user's wipe command (WipeFile) is only the fallback: the copy is overwritten and
// deleted here and now, whether or not the helper program is there.
void WipePlainCopy(const fs::path& path) {
  // Accepting an empty path lets SaveSecureConfiguration call this even when it got no temporary
  // file.
  if (path.empty() || OverwriteAndDelete(path)) return;
  WipeFile(path.string());
}

// Decrypts "ZVLConf.asc" into the folder; empty on failure.
std::string TryDecrypt(const fs::path& encrypted, const std::string& passphrase,
                       const std::string& folder) {
  // With the PGP library an empty passphrase counts as a failed try without a call; with the
  // command-line program the call is still made.
  if (!UsesPgpProgram() && passphrase.empty()) return {};
  std::int32_t code = 0;
  std::string signature;
  return PgpDecryptFile(encrypted.string(), passphrase, code, signature, folder);
}

}  // namespace

bool OverwriteAndDelete(const fs::path& path) {
  // O_NOFOLLOW keeps the zeros out of a symbolic link's target; the link itself is removed below.
  // O_TRUNC is left out because the zeros must go over the existing bytes.
  int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd >= 0) {
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
      std::vector<char> zeros(65536, '\0');
      off_t left = info.st_size;
      while (left > 0) {
        // A file of 150000 bytes takes writes of 65536, 65536 and 18928. A short write lowers
        // `left` only by what was written, and the loop goes on with the rest.
        auto n = static_cast<std::size_t>(std::min<off_t>(left, static_cast<off_t>(zeros.size())));
        ssize_t w = ::write(fd, zeros.data(), n);
        if (w <= 0) break;
        left -= w;
      }
      ::fsync(fd);
    }
    ::close(fd);
  }
  // Deletion follows the fsync, since zeros still in the cache might otherwise never reach the
  // disk.
  std::error_code ec;
  fs::remove(path, ec);
  // symlink_status looks at the name itself, so a link whose target is gone still counts as
  // present.
  return !fs::exists(fs::symlink_status(path, ec));
}

void SetConfigPassphrase(std::string& passphrase) {
  auto& st = St();
  st.ConfigPassphrase.clear();
  if (!passphrase.empty()) {
    std::string stored = ScrambleToStored(passphrase, RunKey());
    // The prefix is cut off for keeping, and ConfigPassphrasePlain puts it back before
    // unscrambling.
    st.ConfigPassphrase = stored.substr(kScrambledPrefix.size());
    OverwriteSecret(stored);
  }
  OverwriteSecret(passphrase);
}

std::string ConfigPassphrasePlain() {
  auto& st = St();
  if (st.ConfigPassphrase.empty()) return {};
  return StoredToPlain(std::string(kScrambledPrefix) + st.ConfigPassphrase, RunKey());
}

bool OpenSecureConfiguration(fs::path& fileToRead) {
  auto& st = St();
  const fs::path encrypted = st.DataDir / kConfigSecureName;
  const fs::path plain = st.DataDir / kConfigFileName;
  if (SecureModeOn() && !Exists(encrypted)) {
    MsgBox(Lang(LangId::SecureConfigFileMissing) + "\r" + encrypted.string(),
           mb::OKOnly | mb::Exclamation, Lang(LangId::FileNotFound));
    st.PData[PD::SecureMode] = "False";
  }
  // With both files present and the mode off, the plain one is used. After the warning above this
  // cannot switch the mode on again, as the encrypted file is missing.
  if (!SecureModeOn() && !Exists(plain) && Exists(encrypted)) st.PData[PD::SecureMode] = "True";
  // `fileToRead` is left as the caller set it when Secure Mode is off.
  if (!SecureModeOn()) return true;
  // Chosen once for all tries. On success the folder must outlive this function, and
  // CloseSecureConfiguration removes it by way of the copy's parent path.
  const std::string folder = PrivateFolder();
  for (int failures = 0;;) {
    std::string passphrase = AskPassphrase(Lang(LangId::EnterPassphraseSecureModeConfiguration));
    BusyPointer(true);
    std::string decrypted;
    try {
      decrypted = TryDecrypt(encrypted, passphrase, folder);
    } catch (...) {
      OverwriteSecret(passphrase);
      BusyPointer(false);
      throw;
    }
    BusyPointer(false);
    if (!decrypted.empty()) {
      SetConfigPassphrase(passphrase);
      // A leftover plain configuration is wiped only now that a decrypted copy exists; until then
      // Ignore may still need it.
      if (Exists(plain)) WipePlainCopy(plain);
      fileToRead = decrypted;
      return true;
    }
    ++failures;
    int style =
        failures <= kRetriesOffered ? mb::AbortRetryIgnore | mb::DefaultButton2 : mb::OKOnly;
    int answer = MsgBox(Lang(LangId::ConfigNotDecrypted), style, Lang(LangId::SecureMode));
    // The count is tested again beside the answer, so the fifth failure, whose box has OK alone,
    // ends in false whatever MsgBox returns.
    if (answer == mb::Retry && failures <= kRetriesOffered) {
      OverwriteSecret(passphrase);
      continue;
    }
    OverwriteSecret(passphrase);
    RemovePrivateFolder(folder);
    if (answer == mb::Ignore && failures <= kRetriesOffered) {
      st.PData[PD::SecureMode] = "False";
      st.ConfigPassphrase.clear();
      fileToRead = plain;
      return true;
    }
    return false;
  }
}

void CloseSecureConfiguration(const fs::path& readCopy) {
  // After Ignore the file just read is the user's own configuration, not a copy, and must survive.
  if (readCopy.empty() || readCopy == St().DataDir / kConfigFileName) return;
  WipePlainCopy(readCopy);
  RemovePrivateFolder(readCopy.parent_path());
}

void SaveSecureConfiguration() {
  auto& st = St();
  if (st.ConfigPassphrase.empty()) {
    MsgBox(Lang(LangId::SecureModeNoPassphrase), mb::OKOnly | mb::Critical,
           Lang(LangId::ProgramName));
    st.PData[PD::SecureMode] = "False";
    return;
  }
  std::string target = TempFileName("");
  // Declared outside the try so that the handlers can still wipe and remove what a failed step
  // left.
  std::string encrypted, error, passphrase;
  try {
    // The box below carries language text 1 as its heading: the error is the reason alone.
    if (target.empty()) {
      std::string work = StripTrailingBackslash(st.PData[PD::WorkFolder]);
      error = "No temporary file can be made in the work folder " +
              (work.empty() ? std::string("(none is set)") : work) + ".";
    } else {
      error = WriteConfigFile(target, false);
    }
    if (error.empty()) {
      passphrase = ConfigPassphrasePlain();
      std::string signer;
      encrypted = PgpEncryptFile(target, passphrase, 0, error, signer, "", 0, 0);
      OverwriteSecret(passphrase);
    }
    // Wiped before the result is looked at, so a failed encryption leaves no plain copy either.
    WipePlainCopy(target);
    if (!encrypted.empty()) {
      std::string bytes;
      std::string copyError;
      // The encrypted text first lands in a file of its own. Replacing "ZVLConf.asc" atomically
      // keeps the previous one whole if the write fails.
      if (!ReadFileBytes(encrypted, bytes) ||
          !WriteFileAtomic(st.DataDir / kConfigSecureName, bytes, &copyError, 0600)) {
        error = (st.DataDir / kConfigSecureName).string() + "\r\n" + copyError;
        std::error_code ec;
        fs::remove(encrypted, ec);
        // An empty path marks the save as failed and leads to the question below.
        encrypted.clear();
      }
    }
  } catch (const std::exception& e) {
    // An error no callee handled ends the save as any failed save ends, with its message,
    // but only once no plain copy and no passphrase is left behind.
    OverwriteSecret(passphrase);
    WipePlainCopy(target);
    std::error_code ec;
    if (!encrypted.empty()) fs::remove(encrypted, ec);
    MsgBox(Lang(LangId::UnableSaveConfigFile) + "\r\n" + (st.DataDir / kConfigFileName).string() +
               "\r\n\r\n" + e.what(),
           mb::OKOnly | mb::Critical, Lang(LangId::Error));
    return;
  } catch (...) {
    OverwriteSecret(passphrase);
    WipePlainCopy(target);
    throw;
  }
  if (encrypted.empty()) {
    int answer =
        MsgBox(Lang(LangId::UnableSaveConfigFile) + "\r\n\r\n" + error + "\r\n\r\n" +
                   Lang(LangId::AskSaveUnencrypted),
               mb::YesNo | mb::DefaultButton2 | mb::Critical, Lang(LangId::SecureModeSave));
    if (answer == mb::Yes) {
      // The flag goes off before SaveSettings, which would otherwise come back to this function.
      st.PData[PD::SecureMode] = "False";
      st.ConfigPassphrase.clear();
      SaveSettings();
      return;
    }
  }
  std::error_code ec;
  if (!encrypted.empty()) fs::remove(encrypted, ec);
  // A plain configuration left here would defeat the encryption, and with the mode off
  // OpenSecureConfiguration would prefer it.
  for (const char* name : {kConfigFileName, "ZVLConf.tmj"}) {
    fs::path p = st.DataDir / name;
    if (Exists(p)) WipePlainCopy(p);
  }
}

namespace {

class PgpSecureConfigStore final : public SecureConfigStore {
 public:
  bool Open(fs::path& fileToRead) override { return OpenSecureConfiguration(fileToRead); }
  void Close(const fs::path& readCopy) override { CloseSecureConfiguration(readCopy); }
  void Save() override { SaveSecureConfiguration(); }
};

}  // namespace

void InstallSecureMode() {
  // Static, so the pointer in St() stays valid after this function returns.
  static PgpSecureConfigStore store;
  St().secureConfig = &store;
}

}  // namespace zvl
