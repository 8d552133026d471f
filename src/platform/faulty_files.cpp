/*
 * Passes file operations to the real file system after asking Faulty, which counts the call, may
 * stop the run and looks for an injected fault. Each operation asks before touching the disk, so a
 * failed or stopped call leaves it unchanged. Counters and faults live in the object and carry
 * over from call to call.
 */
#include "platform/faulty_files.h"

namespace zvl {

bool FaultyFileSystem::Faulty(const std::string& op, const fs::path& a, const fs::path& b,
                              std::string& e) {
  ++calls_[op];
  const bool change = op != "Stat" && op != "ListFolders" && op != "ListFiles";
  // The count rises before the test, so StopAt(1) throws on the very next change and 0 never
  // matches. It comes before the fault lookup, so a stop wins over an injected failure.
  if (change && ++changes_ == stopAt_) throw Stopped{};
  auto it = faults_.find(op);
  if (it == faults_.end()) return false;
  const std::string& part = it->second;
  if (part.empty() || a.string().find(part) != std::string::npos ||
      (!b.empty() && b.string().find(part) != std::string::npos)) {
    e = "Input/output error (injected)";
    return true;
  }
  return false;
}

FileInfo FaultyFileSystem::Stat(const fs::path& p) {
  std::string e;
  // Stat has no error text to return, so an injected fault looks like a path that does not exist.
  if (Faulty("Stat", p, {}, e)) return {};
  return RealFileSystem().Stat(p);
}

bool FaultyFileSystem::ListFolders(const fs::path& f, std::vector<std::string>& n, std::string& e) {
  if (Faulty("ListFolders", f, {}, e)) return false;
  return RealFileSystem().ListFolders(f, n, e);
}

bool FaultyFileSystem::ListFiles(const fs::path& f, std::vector<std::string>& n, std::string& e) {
  if (Faulty("ListFiles", f, {}, e)) return false;
  return RealFileSystem().ListFiles(f, n, e);
}

bool FaultyFileSystem::MakeFolder(const fs::path& p, std::string& e) {
  return !Faulty("MakeFolder", p, {}, e) && RealFileSystem().MakeFolder(p, e);
}

bool FaultyFileSystem::RemoveFolder(const fs::path& p, std::string& e) {
  return !Faulty("RemoveFolder", p, {}, e) && RealFileSystem().RemoveFolder(p, e);
}

bool FaultyFileSystem::RemoveFile(const fs::path& p, std::string& e) {
  return !Faulty("RemoveFile", p, {}, e) && RealFileSystem().RemoveFile(p, e);
}

bool FaultyFileSystem::Rename(const fs::path& a, const fs::path& b, std::string& e) {
  return !Faulty("Rename", a, b, e) && RealFileSystem().Rename(a, b, e);
}

bool FaultyFileSystem::CopyFile(const fs::path& a, const fs::path& b, bool replace,
                                std::string& e) {
  return !Faulty("CopyFile", a, b, e) && RealFileSystem().CopyFile(a, b, replace, e);
}

}  // namespace zvl
