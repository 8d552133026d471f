/*
 * Splits a file's bytes into lines plus one line end and joins them again for writing, with the
 * first line end met after every line, the last included.
 */
#include "pgp/mix_text.h"

#include <cerrno>
#include <cstring>

#include "platform/files.h"

namespace zvl {

namespace fs = std::filesystem;

TextLines SplitTextLines(const std::string& bytes) {
  TextLines out;
  bool eolSeen = false;
  std::size_t start = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    char c = bytes[i];
    if (c != '\r' && c != '\n') continue;
    std::size_t endLen = (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ? 2 : 1;
    if (!eolSeen) {
      out.eol = bytes.substr(i, endLen);
      eolSeen = true;
    }
    out.lines.push_back(bytes.substr(start, i - start));
    // Skips the LF of a CR LF: in "a\r\nb" i goes from 1 to 2 and start becomes 3, the place of b.
    i += endLen - 1;
    start = i + 1;
  }
  // Text after the last line end is a line too: "a\nb" gives two lines, "a\n" one.
  if (start < bytes.size()) out.lines.push_back(bytes.substr(start));
  return out;
}

std::string JoinTextLines(const std::vector<std::string>& lines, const std::string& eol) {
  std::string out;
  for (const auto& l : lines) {
    out += l;
    out += eol;
  }
  return out;
}

bool ReadTextLines(const fs::path& path, TextLines& out, std::string& error) {
  std::string bytes;
  // Cleared first, so that an old errno cannot end up in the message when the read fails without
  // setting one.
  errno = 0;
  if (!ReadFileBytes(path, bytes)) {
    error =
        "cannot read " + path.string() + (errno ? std::string(": ") + std::strerror(errno) : "");
    return false;
  }
  out = SplitTextLines(bytes);
  return true;
}

bool WriteTextLines(const fs::path& path, const TextLines& text, std::string& error) {
  unsigned mode = 0644;
  std::error_code ec;
  auto st = fs::status(path, ec);
  if (!ec && fs::exists(st)) mode = static_cast<unsigned>(st.permissions()) & 07777;
  std::string why;
  if (!WriteFileAtomic(path, JoinTextLines(text.lines, text.eol), &why, mode)) {
    error = why + " (" + path.string() + ")";
    return false;
  }
  return true;
}

}  // namespace zvl
