#pragma once
// A file system for tests: the real one underneath, with chosen operations made to fail.
#include <map>
#include <string>

#include "platform/files.h"

namespace zvl {

class FaultyFileSystem : public FileSystem {
 public:
  // Makes operation `op` ("Stat", "ListFolders", "ListFiles", "MakeFolder", "RemoveFolder",
  // "RemoveFile", "Rename", "CopyFile") fail for paths whose text contains `pathPart`
  // (for two-path operations: either path); an empty part fails every call.
  void Fail(const std::string& op, const std::string& pathPart = {}) { faults_[op] = pathPart; }
  void Heal() { faults_.clear(); }
  // Stands for the program's end in the middle of its work: the `n`-th call from now (counted
  // from 1) of an operation that changes the disk (MakeFolder, RemoveFolder, RemoveFile,
  // Rename, CopyFile) does nothing and throws Stopped, which no handler of the program's
  // errors catches. 0: never. Changes() counts those calls since the last StopAt.
  struct Stopped {};
  void StopAt(int n) {
    stopAt_ = n;
    changes_ = 0;
  }
  int Changes() const { return changes_; }
  // How many times an operation was called.
  int Calls(const std::string& op) const {
    auto it = calls_.find(op);
    return it == calls_.end() ? 0 : it->second;
  }

  FileInfo Stat(const fs::path& p) override;
  bool ListFolders(const fs::path& f, std::vector<std::string>& n, std::string& e) override;
  bool ListFiles(const fs::path& f, std::vector<std::string>& n, std::string& e) override;
  bool MakeFolder(const fs::path& p, std::string& e) override;
  bool RemoveFolder(const fs::path& p, std::string& e) override;
  bool RemoveFile(const fs::path& p, std::string& e) override;
  bool Rename(const fs::path& a, const fs::path& b, std::string& e) override;
  bool CopyFile(const fs::path& a, const fs::path& b, bool replace, std::string& e) override;

 private:
  bool Faulty(const std::string& op, const fs::path& a, const fs::path& b, std::string& e);
  std::map<std::string, std::string> faults_;
  std::map<std::string, int> calls_;
  int stopAt_ = 0, changes_ = 0;
};

}  // namespace zvl
