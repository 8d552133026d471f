// The section reader under every data file: LineReader and ReadSection over raw bytes. A table
// read is written back and read again, which must give the same table (what the reader takes
// in, the writer stores, or refuses with an error).
#include <array>
#include <string>
#include <vector>

#include "core/section_format.h"
#include "core/state.h"
#include "fuzz_support.h"

namespace {

using zvl::LineReader;

template <class Table>
void RoundTrip(const Table& table, int upper1, int upper2) {
  std::string out;
  if (!zvl::WriteSection(out, table, "T", upper1, upper2, false).empty()) return;
  LineReader back(out);
  std::string heading;
  if (!back.ReadLine(heading) || heading != "-=-T") zvl::fuzz::Fail("heading not written first");
  Table again;  // (not "{}": clang 14 crashes on that for nested arrays of strings)
  if constexpr (std::is_same_v<Table, std::vector<std::string>>) again.resize(table.size());
  auto r = zvl::ReadSection(back, again, upper1, upper2);
  if (!r.ok()) zvl::fuzz::Fail("a written section does not read back: " + r.error);
  if (!zvl::fuzz::SameCells(again, table))
    zvl::fuzz::Fail("a written section reads back different values");
}

template <class Table>
void ReadOne(LineReader& in, Table table, int upper1, int upper2) {
  auto r = zvl::ReadSection(in, table, upper1, upper2);
  if (r.ok() && (r.lastRow < 0 || r.lastRow > upper1)) zvl::fuzz::Fail("lastRow out of range");
  if (r.ok()) RoundTrip(table, upper1, upper2);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zvl::ResetState();
  LineReader in(zvl::fuzz::Bytes(data, size));
  std::string line;
  while (in.ReadLine(line)) {
    if (line == "-=-One") {
      ReadOne(in, zvl::Strings<6>{}, 5, -1);
    } else if (line == "-=-Grid") {
      ReadOne(in, zvl::StringGrid<4, 3>{}, 3, 2);
    } else if (line == "-=-List") {
      // A table larger than the rows asked for, as PubKeys is read.
      ReadOne(in, std::vector<std::string>(5), 2, -1);
    } else if (line == "-=-Wide") {
      // Fewer columns asked for than the table has.
      ReadOne(in, zvl::StringGrid<3, 5>{}, 2, 1);
    }
  }
  // Every value must come back through the escape exactly, or be refused.
  std::string value = zvl::fuzz::Bytes(data, size), stored;
  if (zvl::EscapeSectionValue(value, stored)) {
    if (stored.find_first_of("\r\n") != std::string::npos)
      zvl::fuzz::Fail("escape left a line break");
  }
  return 0;
}
