// The shell layer's INI reader over the default application lists: the input is the user's
// "mimeapps.list" and the data folder's "mimeinfo.cache". Only one application is installed
// and visible, so any answer is that one (never the hidden one, nor a name from the input
// that is no installed desktop file).
#include <fstream>

#include "core/state.h"
#include "core/util.h"
#include "core/win_services.h"
#include "fuzz_support.h"

namespace {

// A new file each time: truncating one that holds data makes the file system flush it.
void Write(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::remove(path);
  std::ofstream(path, std::ios::binary) << text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zvl::fuzz::FreshState();
  const std::string bytes = zvl::fuzz::Bytes(data, size);
  const auto& root = zvl::fuzz::PrivateDesktop();
  Write(root / "config" / "mimeapps.list", bytes);
  Write(root / "data" / "applications" / "mimeinfo.cache", bytes);
  Write(root / "data" / "applications" / "a.desktop", "[Desktop Entry]\nExec=a %f\n");
  Write(root / "data" / "applications" / "hidden.desktop",
        "[Desktop Entry]\nExec=h %f\nHidden=true\n");

  // The key of the input's first "key=value" line, so that a mutation reaches a lookup that
  // hits without knowing the MIME type asked for.
  std::vector<std::string> types{"text/plain", "application/octet-stream"};
  for (const auto& line : zvl::fuzz::Lines(bytes)) {
    auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    types.push_back(zvl::Trim(line.substr(0, eq)));
    break;
  }
  for (const auto& type : types) {
    // An id with a NUL in it names the file up to the NUL ("a.desktop\0x" is a.desktop): the
    // same file is read again for the entry, so that is the installed one too.
    std::string id = zvl::DefaultApplicationFor(type);
    if (!id.empty() && id.substr(0, id.find('\0')) != "a.desktop")
      zvl::fuzz::Fail("an application that is not installed: " + id);
  }
  return 0;
}
