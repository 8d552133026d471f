// The desktop file of the default application for plain text, as the shell layer reads it to
// open a file: the [Desktop Entry] group, its Exec line split and expanded. The file is always
// one argument or part of one, and the argument list is bounded by the Exec line.
#include <algorithm>
#include <fstream>

#include "core/state.h"
#include "core/win_services.h"
#include "fuzz_support.h"

namespace {

// A new file each time: truncating one that holds data makes the file system flush it.
void Write(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::remove(path);
  std::ofstream(path, std::ios::binary) << text;
}

void CheckArguments(const std::vector<std::string>& argv, const std::string& file,
                    std::size_t bound) {
  if (argv.empty()) return;
  if (argv.size() > bound) zvl::fuzz::Fail("more arguments than the Exec line can make");
  if (std::none_of(argv.begin(), argv.end(),
                   [&](const std::string& a) { return a.find(file) != std::string::npos; }))
    zvl::fuzz::Fail("the file is in no argument");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zvl::fuzz::FreshState();
  const std::string bytes = zvl::fuzz::Bytes(data, size);
  const auto root = zvl::fuzz::PrivateDesktop() / "data";
  Write(root / "mime" / "globs2", "50:text/plain:*.txt\n");
  Write(root / "applications" / "mimeapps.list",
        "[Default Applications]\ntext/plain=fuzz.desktop\n");
  Write(root / "applications" / "fuzz.desktop", bytes);

  const std::string file = "/home/user/Some Notes.txt";
  // The Exec line makes at most one argument per byte, and the terminal adds two.
  CheckArguments(zvl::GetAssociatedProgram(file), file, bytes.size() + 3);
  for (const auto& line : zvl::fuzz::Lines(bytes))
    CheckArguments(zvl::ExpandDesktopExec(line, file), file, line.size() + 1);
  long hive = 0;
  (void)zvl::RegGetString("text/plain\\shell\\open\\command", "", hive);
  return 0;
}
