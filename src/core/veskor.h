#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/shared_library.h"

namespace zvl {

// The file name of the encrypted-subject library on this platform.
inline constexpr const char* kVeskorLibraryName = "libVESKOR32.so";

// One binding of the encrypted-subject library, opened at run time and its exports bound by name.
// A missing library or export makes the matching call do nothing: it writes no output and returns
// -1 (never 0, so a missing library can never report a matching subject).
class VeskorLibrary {
 public:
  // Tries the library file in each folder in turn, then, when searchPath is set, the bare name on
  // the dynamic loader's search path.
  VeskorLibrary(const std::vector<std::filesystem::path>& folders, bool searchPath);
  VeskorLibrary(const VeskorLibrary&) = delete;
  VeskorLibrary& operator=(const VeskorLibrary&) = delete;

  bool Loaded() const { return library_.Loaded(); }
  // The path (or bare name) the library was opened from; empty when it was not found.
  const std::string& Source() const { return source_; }

  std::int32_t EncryptSubject(const char* subject, const char* key, char* out) const;
  std::int32_t TestSubject(const char* esub, const char* subject, const char* key) const;
  std::int32_t MD5Hash(const char* text, char* out) const;
  std::int32_t Esub32DLLVersion(char* out) const;

 private:
  SharedLibrary library_;
  std::string source_;
  void* encrypt_ = nullptr;
  void* test_ = nullptr;
  void* md5_ = nullptr;
  void* version_ = nullptr;
};

// The program's calls into the library, bound on first use from beside the program (St().AppDir,
// or the folder of the running program when that is not set yet) or the library search path.
// While the library is missing each call looks for it again and fails quietly, as above.
std::int32_t ksEncryptSubject(const char* subject, const char* key, char* out);
std::int32_t ksTestSubject(const char* esub, const char* subject, const char* key);
std::int32_t ksMD5Hash(const char* text, char* out);
std::int32_t ksEsub32DLLVersion(char* out);

// The library's version text through ksEsub32DLLVersion; empty when the library is missing.
std::string EsubVersion();

}  // namespace zvl
