#pragma once
// The section text format every table file of the program uses (the program data file, the
// configuration file, message books and nym books): a heading "-=-" + name, for a table of two
// dimensions a bound line, one escaped value a line, the end marker and one empty line.
//
// A file is built in memory and replaced as a whole (WriteFileAtomic), so the writer appends to
// a string; the reader takes lines from a LineReader over the file's bytes.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>

#include "core/text_basics.h"

namespace zvl {

// Markers that stored files rely on; the writer and the reader share them.
inline constexpr std::string_view kSectionHeading = "-=-";
inline constexpr std::string_view kSectionEnd = "=====_End_Part_=====";
inline constexpr std::string_view kAmpEscape = "===AMPAMP===";
// Starts a line that holds a value in the raw form (see EscapeSectionValue).
inline constexpr std::string_view kRawValuePrefix = "===RAWVALUE===";

// Reads a data file line by line. CR LF, a lone LF and a lone CR each end a line, so files
// written by other systems or edited by hand read the same.
class LineReader {
 public:
  explicit LineReader(std::string bytes) : bytes_(std::move(bytes)) {}
  bool AtEnd() const { return pos_ >= bytes_.size(); }
  // The next line without its line end; false (and `line` emptied) at the end of the file.
  bool ReadLine(std::string& line);
  // The offset of the next unread byte (after the last line end read).
  std::size_t Position() const { return pos_; }

 private:
  std::string bytes_;
  std::size_t pos_ = 0;
};

// Cell access for the section functions. A getter gives null for a cell outside the table;
// a setter gives false for one.
using SectionCellGet = std::function<const std::string*(int row, int col)>;
using SectionCellSet = std::function<bool(int row, int col, const std::string& value)>;

// What ReadSection gives back: the highest row index stored (0 when none was), or an error
// text (the section could not be read to its end).
struct SectionResult {
  long lastRow = 0;
  std::string error;
  bool ok() const { return error.empty(); }
};

// Escapes one value as one line of a section. Line breaks of any kind are stored as CR LF.
// Values are stored with the "&" escape ("&&" a line break, "===AMPAMP===" a pair of "&");
// a value that escape cannot give back (the end marker itself, a value holding
// "===AMPAMP===", an "&" standing alone directly before a line break) is stored as
// "===RAWVALUE===" and the value with "%", CR and LF as "%25", "%0D", "%0A". Every value can
// be stored, so the result is always true.
bool EscapeSectionValue(const std::string& value, std::string& line, std::string* error = nullptr);
// Undoes the escape of one stored line.
std::string UnescapeSectionLine(const std::string& line);

// Appends a whole section (heading to empty line) to `out`. `upper2` is -1 for a table of one
// dimension. With `stopAtEmpty` the section ends at the first row whose column 0 is empty.
// Returns the empty text, or an error text and appends nothing.
std::string WriteSectionCells(std::string& out, const std::string& name, int upper1, int upper2,
                              bool stopAtEmpty, const SectionCellGet& get);

// Reads one section after its heading line: for two dimensions the bound line first, then the
// values up to and including the end marker (the empty line after it is left to the caller).
// Stores only rows up to `upper1` and columns up to `upper2`; the file's own bound decides how
// many lines make a row. Cells the file does not supply keep their values. A file that ends
// before the end marker is an error (it was cut off).
SectionResult ReadSectionCells(LineReader& in, int upper1, int upper2, const SectionCellSet& set);

namespace section_detail {

template <class T>
constexpr bool kOneDim = std::is_same_v<std::remove_cv_t<typename T::value_type>, std::string>;

// The cell at (row, col), or null outside the table; const-ness follows the table's.
template <class Table>
auto Cell(Table& t, int row, int col) {
  using Ptr = std::conditional_t<std::is_const_v<Table>, const std::string*, std::string*>;
  if (row < 0 || static_cast<std::size_t>(row) >= t.size()) return Ptr{};
  if constexpr (kOneDim<std::remove_const_t<Table>>) {
    return col == 0 ? Ptr{&t[row]} : Ptr{};
  } else {
    auto& r = t[row];
    if (col < 0 || static_cast<std::size_t>(col) >= r.size()) return Ptr{};
    return Ptr{&r[col]};
  }
}

}  // namespace section_detail

// WriteSection / ReadSection over the program's tables: a one-dimensional table is any
// container of std::string (std::array, std::vector), a two-dimensional one a container of
// such rows (StringGrid).
template <class Table>
std::string WriteSection(std::string& out, const Table& table, const std::string& name, int upper1,
                         int upper2, bool stopAtEmpty) {
  if (section_detail::kOneDim<Table> != (upper2 == -1))
    return "the table of section " + name + " does not have the dimensions asked for";
  return WriteSectionCells(
      out, name, upper1, upper2, stopAtEmpty,
      [&](int r, int c) -> const std::string* { return section_detail::Cell(table, r, c); });
}

template <class Table>
SectionResult ReadSection(LineReader& in, Table& table, int upper1, int upper2) {
  if (section_detail::kOneDim<Table> != (upper2 == -1))
    return {0, "the table does not have the dimensions asked for"};
  return ReadSectionCells(in, upper1, upper2, [&](int r, int c, const std::string& v) {
    std::string* cell = section_detail::Cell(table, r, c);
    if (!cell) return false;
    *cell = v;
    return true;
  });
}

}  // namespace zvl
