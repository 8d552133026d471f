#pragma once
// The article table of one newsgroup: what the header scans returned for the new range
// first .. last, and the marks the selection sets. It is sparse: only the numbers a scan
// returned have an entry, so a wide range of mostly expired numbers costs nothing.
#include <array>
#include <cstdint>
#include <map>
#include <string>

namespace zvl {

enum ArticleField : int { FieldSubject = 0, FieldFrom = 1, FieldMessageId = 2 };
enum ArticleMark : int { MarkSelected = 0, MarkLines = 1 };

struct Article {
  std::array<std::string, 3> fields;    // Subject, From, Message-ID; "" when none was returned
  std::array<std::int32_t, 2> marks{};  // 1 = save; the Lines value (0 when none)
};

class ArticleTable {
 public:
  ArticleTable() = default;
  ArticleTable(std::int64_t first, std::int64_t last) : first_(first), last_(last) {}

  std::int64_t First() const { return first_; }
  std::int64_t Last() const { return last_; }
  bool InRange(std::int64_t number) const { return number >= first_ && number <= last_; }

  // Index k is the article number minus First(). Reading a number no scan returned gives
  // the empty entry; writing one creates it.
  std::string& ArticleFields(int field, std::int64_t k) { return rows_[k].fields[field]; }
  std::int32_t& ArticleMarks(int mark, std::int64_t k) { return rows_[k].marks[mark]; }
  const Article* Find(std::int64_t k) const;

  // The entries in ascending order of k.
  std::map<std::int64_t, Article>& Rows() { return rows_; }
  const std::map<std::int64_t, Article>& Rows() const { return rows_; }

 private:
  std::int64_t first_ = 1, last_ = 0;
  std::map<std::int64_t, Article> rows_;
};

// One line of a header scan file: "<number> <value>". Sets the table's field (or the lines
// mark for "Lines") of that number when it lies in the table's range; other lines are
// ignored. `field` is an ArticleField, or -1 for the Lines header.
void ReadHeaderScanLine(const std::string& line, int field, ArticleTable& table);
// Reads a whole header scan file into the table; false when it cannot be opened.
bool ReadHeaderScanFile(const std::string& path, int field, ArticleTable& table);

}  // namespace zvl
