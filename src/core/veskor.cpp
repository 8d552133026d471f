/*
 * Opens the encrypted-subject library at run time and forwards calls to it through function
 * pointers. The constructor lists the places to look, opens the first that works and looks up the
 * exports; each call then tests its own pointer. The free functions share one binding, held by
 * Bound, which is built on first use and replaced as long as it is not loaded.
 */
#include "core/veskor.h"

#include <memory>
#include <system_error>

#include "core/state.h"
#include "esub/veskor32.h"

namespace zvl {

VeskorLibrary::VeskorLibrary(const std::vector<std::filesystem::path>& folders, bool searchPath) {
  std::vector<std::string> candidates;
  // An empty folder would yield the bare file name and so bring in the loader's search path even
  // when searchPath is false.
  for (const auto& folder : folders)
    if (!folder.empty()) candidates.push_back((folder / kVeskorLibraryName).string());
  if (searchPath) candidates.emplace_back(kVeskorLibraryName);
  for (const auto& c : candidates) {
    if (library_.Open(c)) {
      source_ = c;
      break;
    }
  }
  // Each export is bound separately; a null pointer makes just its own call return -1.
  encrypt_ = library_.Symbol("ksEncryptSubject");
  test_ = library_.Symbol("ksTestSubject");
  md5_ = library_.Symbol("ksMD5Hash");
  version_ = library_.Symbol("ksEsub32DLLVersion");
}

std::int32_t VeskorLibrary::EncryptSubject(const char* subject, const char* key, char* out) const {
  // The function type must match the export exactly, as the cast checks nothing. No size is
  // passed, so `out` must have room for whatever the library writes.
  return encrypt_ ? reinterpret_cast<ksEncryptSubjectFn>(encrypt_)(subject, key, out) : -1;
}

std::int32_t VeskorLibrary::TestSubject(const char* esub, const char* subject,
                                        const char* key) const {
  return test_ ? reinterpret_cast<ksTestSubjectFn>(test_)(esub, subject, key) : -1;
}

std::int32_t VeskorLibrary::MD5Hash(const char* text, char* out) const {
  return md5_ ? reinterpret_cast<ksMD5HashFn>(md5_)(text, out) : -1;
}

std::int32_t VeskorLibrary::Esub32DLLVersion(char* out) const {
  return version_ ? reinterpret_cast<ksEsub32DLLVersionFn>(version_)(out) : -1;
}

namespace {

std::filesystem::path ProgramFolder() {
  if (!St().AppDir.empty()) return St().AppDir;
  std::error_code ec;
  // If the link cannot be read the result is an empty path, which the constructor skips, leaving
  // the search path.
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : exe.parent_path();
}

// The binding lives as long as the process, like the dynamic loader's own table it mirrors; a
// failed look-up is not kept, so a library installed while the program runs is found next time.
const VeskorLibrary& Bound() {
  static std::unique_ptr<VeskorLibrary> lib;
  if (!lib || !lib->Loaded())
    lib = std::make_unique<VeskorLibrary>(std::vector{ProgramFolder()}, true);
  return *lib;
}

}  // namespace

std::int32_t ksEncryptSubject(const char* subject, const char* key, char* out) {
  return Bound().EncryptSubject(subject, key, out);
}

std::int32_t ksTestSubject(const char* esub, const char* subject, const char* key) {
  return Bound().TestSubject(esub, subject, key);
}

std::int32_t ksMD5Hash(const char* text, char* out) { return Bound().MD5Hash(text, out); }

std::int32_t ksEsub32DLLVersion(char* out) { return Bound().Esub32DLLVersion(out); }

std::string EsubVersion() {
  // Zero-filled, so it reads as an empty text when the call writes nothing.
  char buffer[256] = {};
  ksEsub32DLLVersion(buffer);
  return buffer;
}

}  // namespace zvl
