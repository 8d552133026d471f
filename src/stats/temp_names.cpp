/*
 * Turns a name from TempFileName into a new file with the wanted extension, in at most 20 tries.
 */
#include "stats/temp_names.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

#include "core/util_file.h"

namespace zvl {

std::string NewTempFileWithExtension(const std::string& folder, const std::string& extension) {
  for (int tries = 0; tries < 20; ++tries) {
    std::string tmj = TempFileName(folder);
    if (tmj.empty()) return {};
    std::string path = tmj.substr(0, tmj.size() - 4) + extension;
    int fd = path == tmj ? -1 : ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0600);
    std::error_code ec;
    // Removed whether or not the open worked, so that a failed try leaves no placeholder behind.
    if (path != tmj) std::filesystem::remove(tmj, ec);
    if (path == tmj) return tmj;
    if (fd >= 0) {
      ::close(fd);
      return path;
    }
  }
  return {};
}

}  // namespace zvl
