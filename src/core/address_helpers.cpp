#include "core/address_helpers.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "core/state.h"
#include "core/util.h"

namespace zvl {

namespace {

constexpr std::size_t npos = std::string::npos;

// Removes every "(...)" comment; an unclosed one up to and including its first blank (or to
// the end).
void RemoveComments(std::string& s) {
  for (std::size_t open; (open = s.find('(')) != npos;) {
    std::size_t close = s.find(')', open + 1);
    if (close == npos) {
      std::size_t blank = s.find(' ', open);
      close = blank == npos ? s.size() - 1 : blank;
    }
    s.erase(open, close - open + 1);
  }
}

// Removes every quoted part; an unclosed quote to the end.
void RemoveQuoted(std::string& s) {
  for (std::size_t open; (open = s.find('"')) != npos;) {
    std::size_t close = s.find('"', open + 1);
    s.erase(open, close == npos ? npos : close - open + 1);
  }
}

std::string CutAt(const std::string& s, char c) {
  std::size_t at = s.find(c);
  return at == npos ? s : s.substr(0, at);
}

std::string SystemError(int error) { return std::strerror(error); }

// Writes the converted copy of one source into `out`. The state carries the CRs that wait for
// their LF across chunks, so a pair split between two reads is still one line end.
class LineNormalizer {
 public:
  explicit LineNormalizer(std::FILE* out) : out_(out) {}

  void Feed(const char* data, std::size_t n) {
    buffer_.clear();
    for (std::size_t i = 0; i < n; ++i) {
      char c = data[i];
      if (c == '\0' || c == '\x1a') c = ' ';
      if (c == '\r') {
        ++pendingCr_;
      } else if (c == '\n') {
        pendingCr_ = 0;
        buffer_ += "\r\n";
      } else {
        Flush();
        buffer_ += c;
      }
    }
    Write();
  }

  void Finish() {
    buffer_.clear();
    Flush();
    Write();
  }

  bool Failed() const { return failed_; }

 private:
  // CRs not followed by an LF: each one ends a line (CR-only files, a lone CR in a line).
  void Flush() {
    for (; pendingCr_ > 0; --pendingCr_) buffer_ += "\r\n";
  }
  void Write() {
    if (!buffer_.empty() && std::fwrite(buffer_.data(), 1, buffer_.size(), out_) != buffer_.size())
      failed_ = true;
  }

  std::FILE* out_;
  std::string buffer_;
  std::size_t pendingCr_ = 0;
  bool failed_ = false;
};

}  // namespace

std::string ExtractAddress(const std::string& text) {
  std::string s = text;
  RemoveComments(s);
  RemoveQuoted(s);
  std::size_t at = s.find('@');
  if (at == npos) return {};
  std::size_t begin = 0;
  for (std::size_t i = at; i > 0; --i) {
    char c = s[i - 1];
    if (c == ')' || c == ',' || c == '<' || c == ' ') {
      begin = i;
      break;
    }
  }
  std::string result = s.substr(begin);
  for (char c : {' ', ',', '>', ')'}) result = CutAt(result, c);
  std::size_t resultAt = result.find('@');
  if (resultAt == npos || result.find('.', resultAt) == npos) return {};
  return result;
}

std::string NormalizeToTempFile(const std::string& path, std::string& errorText, int /*binary*/) {
  constexpr std::size_t kChunk = 10000;
  errorText.clear();
  std::string temp = TempFileName(std::string());
  if (temp.empty()) {
    errorText = "cannot create a temporary file in the work folder";
    return {};
  }
  std::FILE* in = std::fopen(path.c_str(), "rb");
  std::FILE* out = in ? std::fopen(temp.c_str(), "wb") : nullptr;
  int error = errno;
  bool ok = in && out;
  if (ok) {
    LineNormalizer normalizer(out);
    char chunk[kChunk];
    std::size_t n;
    while ((n = std::fread(chunk, 1, kChunk, in)) > 0) normalizer.Feed(chunk, n);
    if (std::ferror(in)) error = errno, ok = false;
    normalizer.Finish();
    if (normalizer.Failed()) error = errno, ok = false;
  }
  SafeClose(in);
  if (out && std::fclose(out) != 0 && ok) error = errno, ok = false;
  if (!ok) {
    errorText = SystemError(error);
    std::remove(temp.c_str());
    return {};
  }
  return temp;
}

bool HasBinaryContent(const std::string& path) {
  constexpr std::size_t kChunk = 16384, kLimit = 65536;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) throw std::system_error(errno, std::generic_category(), path);
  const std::string& binary = St().BinaryChars;
  char chunk[kChunk];
  std::size_t total = 0;
  bool found = false;
  while (!found && total < kLimit) {
    std::size_t n = std::fread(chunk, 1, kChunk, f);
    if (n == 0) break;
    total += n;
    found = std::string_view(chunk, n).find_first_of(binary) != std::string_view::npos;
  }
  bool failed = !found && std::ferror(f);
  int error = errno;
  SafeClose(f);
  if (failed) throw std::system_error(error, std::generic_category(), path);
  return found;
}

}  // namespace zvl
