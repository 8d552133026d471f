/*
 * Writes text to temporary files, picks unused file stems and cuts text into lines; the helpers
 * share no state, and a written file is the caller's to delete.
 */
#include "mailstore/viewer_files.h"

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "core/util_file.h"

namespace zvl {

std::string WriteTempFile(const std::string& data) {
  const std::string path = TempFileName(std::string());
  if (path.empty())
    throw std::system_error(errno ? errno : EACCES, std::generic_category(), "temporary file");
  std::FILE* f = std::fopen(path.c_str(), "wb");
  bool ok = f && std::fwrite(data.data(), 1, data.size(), f) == data.size();
  // Kept before fclose and DeleteFiles, which may change errno; a 0 here is reported as EIO.
  const int error = errno;
  if (f) ok = std::fclose(f) == 0 && ok;
  if (!ok) {
    DeleteFiles(path);
    throw std::system_error(error ? error : EIO, std::generic_category(), path);
  }
  return path;
}

std::string FreeStem(const std::string& folder) {
  std::string stem;
  do stem = RandomName(8);
  while (!SafeDir(folder + "/" + stem + ".*").empty());
  return stem;
}

std::vector<std::string> TextLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) {
      if (start < text.size() || lines.empty()) lines.push_back(text.substr(start));
      return lines;
    }
    lines.push_back(text.substr(start, end - start));
    // CR LF is stepped over as one line end, so it adds no empty line; "a\r\nb" gives "a" and "b".
    start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
}

}  // namespace zvl
