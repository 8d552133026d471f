#pragma once
// The statistics table reader: one fetched statistics page scanned line by line
// for the table of the kind being refreshed (old "last update:" tables and
// "stats-version: 2" tables), each remailer line turned into the 55-character
// row every reader of RemStats cuts by column. Capability lines and
// machine/chain groups met on the way go to the capability update.
#include <array>
#include <istream>
#include <string>

namespace zvl {

class CapabilityPage;

// Table kinds as RemStats indexes them.
namespace statkind {
constexpr int Cypherpunk = 0, Mixmaster = 1, Unknown = -1;
}

// A page read line by line, lines without their line ends. Next gives "" at the
// end.
class PageLines {
 public:
  virtual ~PageLines() = default;
  virtual bool AtEnd() = 0;
  virtual std::string Next() = 0;
};

// The lines of a stream (LF or CR LF ends). A read error throws, so a page that
// cannot be read to its end never counts as read.
class StreamPageLines : public PageLines {
 public:
  explicit StreamPageLines(std::istream& in) : in_(in) {}
  bool AtEnd() override;
  std::string Next() override;

 private:
  std::istream& in_;
};

enum class TableFormat { None, Old, Version2 };

// Column starts (1-based, as the header gives them) of one table.
struct TableColumns {
  int latency = 0, latencyHistory = 0, uptimeHistory = 0, uptime = 0;
};

// The state of one page's scan; the page wins when a table with at least one
// row was read.
struct PageScan {
  bool tableFound = false, tableDone = false;
  TableFormat format = TableFormat::None;
  std::string dateLine, headerLine;
  std::array<std::string, 301> rows;  // row 0 the date line
  int rowCount = 0;
  bool Wins() const { return tableFound && rowCount > 0; }
};

// Column starts from a header line; false when the format's titles are not all
// there (the table is then not read).
bool TableColumnsFromHeader(const std::string& header, TableFormat format, TableColumns& out);

// The 55-character statistics row of one table line.
std::string BuildStatsRow(const std::string& line, TableFormat format, const TableColumns& c);

// Scans a whole page for the table of `kind`. `caps` (may be null) receives the
// capability lines and group headers when this page may supply them (source 0
// of its list).
PageScan ScanStatsPage(PageLines& page, int kind, CapabilityPage* caps);

}  // namespace zvl
