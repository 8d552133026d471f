/*
 * Fills the article table from header scan files. Each file carries one header, so a row grows
 * over several reads, joined by the article number.
 */
#include "news/article_table.h"

#include <cmath>
#include <fstream>
#include <limits>

#include "core/util_text.h"

namespace zvl {

const Article* ArticleTable::Find(std::int64_t k) const {
  auto it = rows_.find(k);
  return it == rows_.end() ? nullptr : &it->second;
}

namespace {

// A number read from outside as a whole number, halves to the even one, held inside the
// 32-bit range (a huge Lines value must not end the profile).
std::int64_t WholeNumber(double v, double low, double high) {
  // NaN is the one value unequal to itself; it would pass both range tests below unchanged and has
  // no integer to convert to.
  if (!(v == v)) return 0;
  v = std::nearbyint(v);
  if (v < low) v = low;
  if (v > high) v = high;
  return static_cast<std::int64_t>(v);
}

}  // namespace

void ReadHeaderScanLine(const std::string& line, int field, ArticleTable& table) {
  std::size_t blank = line.find(' ');
  std::string head = blank == std::string::npos ? std::string() : line.substr(0, blank + 1);
  // Below 2^53 (about 9.007e15), so a double holds each whole number in this range exactly.
  const double limit = 9.0e15;
  std::int64_t n = WholeNumber(SafeVal(head), -limit, limit);
  if (!table.InRange(n)) return;
  std::string value = blank == std::string::npos ? std::string() : line.substr(blank + 1);
  // With First() at 1000, the line "1005 Hello" goes to k 5.
  std::int64_t k = n - table.First();
  if (field < 0) {
    table.ArticleMarks(MarkLines, k) = static_cast<std::int32_t>(
        WholeNumber(SafeVal(value), std::numeric_limits<std::int32_t>::min(),
                    std::numeric_limits<std::int32_t>::max()));
  } else {
    table.ArticleFields(field, k) = value;
  }
}

bool ReadHeaderScanFile(const std::string& path, int field, ArticleTable& table) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    // getline removes only the line feed; the carriage return would stay in the value.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    ReadHeaderScanLine(line, field, table);
  }
  return true;
}

}  // namespace zvl
