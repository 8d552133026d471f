#pragma once
// A shared library opened at run time and its exports looked up by name.
#include <string>

namespace zvl {

class SharedLibrary {
 public:
  SharedLibrary() = default;
  ~SharedLibrary() { Close(); }
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  // Opens the library at `path` (a bare name: through the dynamic loader's search path),
  // binding every symbol now and keeping them out of the global name space. A library open
  // before is closed first. False when it cannot be opened.
  bool Open(const std::string& path);
  void Close();
  bool Loaded() const { return handle_ != nullptr; }
  // The address of an export; null when the library is not open or has no such export.
  void* Symbol(const char* name) const;

 private:
  void* handle_ = nullptr;
};

}  // namespace zvl
