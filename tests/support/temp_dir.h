#pragma once
#include <filesystem>
#include <string>

namespace zvl::test {

// A private folder (mode 0700) removed with everything in it when the test ends.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
  // Writes a file below the folder, making folders on the way.
  std::filesystem::path Write(const std::string& name, const std::string& bytes) const;
  std::string Read(const std::string& name) const;

 private:
  std::filesystem::path path_;
};

// The whole of a file's bytes; empty when it cannot be read.
std::string FileText(const std::filesystem::path& path);

}  // namespace zvl::test
