#include "core/codecs.h"

namespace zvl {

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::string DecodeQuotedPrintable(const std::string& encoded) {
  std::string out;
  out.reserve(encoded.size());
  const std::size_t n = encoded.size();
  for (std::size_t i = 0; i < n; ++i) {
    const char c = encoded[i];
    if (c != '=') {
      out += c;
      continue;
    }
    if (i + 1 < n && encoded[i + 1] == '\n') {  // soft line break, LF form
      i += 1;
      continue;
    }
    if (i + 2 < n && encoded[i + 1] == '\r' && encoded[i + 2] == '\n') {  // soft line break
      i += 2;
      continue;
    }
    const int hi = i + 2 < n ? HexValue(encoded[i + 1]) : -1;
    const int lo = i + 2 < n ? HexValue(encoded[i + 2]) : -1;
    if (hi < 0 || lo < 0) {
      out += c;
      continue;
    }
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return out;
}

std::string Latin1ToUtf8(const std::string& latin1) {
  std::string out;
  out.reserve(latin1.size());
  for (unsigned char c : latin1) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

}  // namespace zvl
