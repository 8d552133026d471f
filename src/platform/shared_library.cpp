/*
 * Keeps one dlopen handle that is null while no library is open, so Close can run twice and Symbol
 * never reaches dlsym without a library.
 */
#include "platform/shared_library.h"

#include <dlfcn.h>

namespace zvl {

bool SharedLibrary::Open(const std::string& path) {
  Close();
  handle_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  return handle_ != nullptr;
}

void SharedLibrary::Close() {
  if (handle_) ::dlclose(handle_);
  handle_ = nullptr;
}

void* SharedLibrary::Symbol(const char* name) const {
  return handle_ ? ::dlsym(handle_, name) : nullptr;
}

}  // namespace zvl
