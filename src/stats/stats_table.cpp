/*
 * Reads a statistics page in one forward pass and turns its table into fixed-width rows.
 * Scanner::Run takes each line, offers it to the capability update when there is one, and lets
 * Headers look for the start of a table; Take accepts it only for the wanted kind, and ReadTable
 * then builds the rows. Lines are consumed as they are read, so each step must leave the page at
 * the line the next one expects. Once a table is done, later ones are ignored, but capability
 * lines and groups are still followed to the end.
 */
#include "stats/stats_table.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "core/util.h"
#include "stats/capability_update.h"

namespace zvl {

namespace {

// Must stay one below the size of PageScan::rows, whose row 0 holds the date line.
constexpr int kMaxTableRows = 300;

// 1-based start of `word` in `text` without regard to case; 0 when absent.
int PositionOf(const std::string& text, const std::string& word) {
  // Only the text is lowered, so the word must be passed in lower case.
  std::size_t at = Lower(text).find(word);
  return at == std::string::npos ? 0 : static_cast<int>(at) + 1;
}

// `width` characters of `line` from the 1-based `start`, padded on the left
// with blanks when the line ends earlier.
std::string FieldAt(const std::string& line, int start, std::size_t width) {
  std::string field;
  // A start below 1 or past the end gives all blanks. From "abcdef", start 5 and width 5 give "
  // ef".
  if (start >= 1 && static_cast<std::size_t>(start) <= line.size())
    field = line.substr(static_cast<std::size_t>(start) - 1, width);
  return std::string(width - field.size(), ' ') + field;
}

std::string LastChars(const std::string& text, std::size_t n) {
  return text.size() <= n ? text : text.substr(text.size() - n);
}

// A latency field without a colon is a number of minutes: ":" and two digits,
// right-aligned.
std::string LatencyField(const std::string& field) {
  if (field.find(':') != std::string::npos) return field;
  double value = SafeVal(field);
  char digits[64];
  // Cut, not rounded, to agree with the test for 10 below: 9.7 becomes "  :09", where rounding
  // would give " :010". A field of 42 becomes "  :42".
  std::snprintf(digits, sizeof digits, "%.0f", std::trunc(value));
  // Cutting -0.5 gives a negative zero, which prints with its sign.
  std::string minutes = digits == std::string("-0") ? "0" : digits;
  return LastChars((value < 10 ? "     :0" : "     :") + minutes, 5);
}

std::string TranslateOldHistory(std::string history) {
  // The strings pair up by position, so they must keep equal length: "+* #" becomes "41?0". Other
  // characters stay as they are.
  static const std::string from = " #*+-._", to = "?014CGH";
  for (char& c : history)
    if (auto at = from.find(c); at != std::string::npos) c = to[at];
  return history;
}

int KindOfHeader(const std::string& header, bool version2) {
  std::string word = Lower(LeftOf(header, " "));
  if (word == (version2 ? "cypherpunk" : "remailer")) return statkind::Cypherpunk;
  if (word == "mixmaster") return statkind::Mixmaster;
  return statkind::Unknown;
}

bool IsGroupHeader(const std::string& line) {
  std::string t = Lower(Trim(line));
  if (t == "groups of remailers sharing a machine or operator:") return true;
  const std::string head = "broken type-", tail = " remailer chains:";
  // The length is tested first, because on a line shorter than the tail the subtraction below
  // would wrap round.
  return t.size() >= head.size() + tail.size() && t.compare(0, head.size(), head) == 0 &&
         t.compare(t.size() - tail.size(), tail.size(), tail) == 0;
}

class Scanner {
 public:
  Scanner(PageLines& page, int kind, CapabilityPage* caps)
      : page_(page), kind_(kind), caps_(caps) {}

  PageScan Run() {
    std::string line;
    bool pending = false;  // a line handed back by the group step
    // A line handed back by GroupStep may be the last of the page, so it is still handled when the
    // page is at its end.
    while (pending || !page_.AtEnd()) {
      if (!pending) line = page_.Next();
      pending = false;
      if (caps_ && caps_->TakesCapabilities(kind_) &&
          Lower(Trim(line)).compare(0, 9, "$remailer") == 0)
        caps_->CapabilityStep(line);
      if (caps_ && caps_->TakesGroups() && IsGroupHeader(line)) {
        pending = caps_->GroupStep(line, page_, line);
        continue;
      }
      Headers(line);
      if (scan_.tableFound && !scan_.tableDone && !page_.AtEnd()) ReadTable();
    }
    return scan_;
  }

 private:
  void Headers(std::string& line) {
    if (!scan_.tableFound && Lower(line.substr(0, 12)) == "last update:") {
      std::string date = line;
      std::string header = page_.Next();
      Take(line, date, header, TableFormat::Old, KindOfHeader(header, false));
    }
    // Tested on the current line, which a refused old table has moved forward; a version 2 marker
    // found there in place of the dashes is still seen.
    if (!scan_.tableFound && Lower(line.substr(0, 16)) == "stats-version: 2") {
      std::string date = page_.Next();
      std::string header = page_.Next();
      Take(line, date, header, TableFormat::Version2, KindOfHeader(header, true));
    }
  }

  void Take(std::string& line, const std::string& date, const std::string& header,
            TableFormat format, int kind) {
    if (!page_.AtEnd()) line = page_.Next();
    // The header must be followed by a line of dashes; otherwise the kind becomes Unknown and the
    // table is passed over.
    if (line.compare(0, 5, "-----") != 0) kind = statkind::Unknown;
    if (kind != kind_) return;
    scan_.format = format;
    scan_.tableFound = true;
    scan_.dateLine = date;
    scan_.headerLine = header;
  }

  void ReadTable() {
    if (scan_.dateLine.empty()) scan_.dateLine = "Generated:";
    scan_.rows.fill({});
    scan_.rows[0] = scan_.dateLine;
    scan_.rowCount = 0;
    TableColumns columns;
    if (!TableColumnsFromHeader(scan_.headerLine, scan_.format, columns)) {
      // Lets a later header on the same page try again.
      scan_.tableFound = false;
      return;
    }
    do {
      std::string line = page_.Next();
      std::string t = Lower(Trim(line));
      if (t.empty() || t == "</pre>") break;
      // Counts up before storing, so the first remailer lands in row 1 and the date line is kept.
      scan_.rows[static_cast<std::size_t>(++scan_.rowCount)] =
          BuildStatsRow(line, scan_.format, columns);
    } while (!page_.AtEnd() && scan_.rowCount < kMaxTableRows);
    scan_.tableDone = true;
  }

  PageLines& page_;
  int kind_;
  CapabilityPage* caps_;
  PageScan scan_;
};

}  // namespace

bool StreamPageLines::AtEnd() {
  if (in_.bad()) throw std::runtime_error("the page could not be read");
  // Looks ahead without taking the character, so a line end closing the page does not count as one
  // more empty line.
  return in_.peek() == std::char_traits<char>::eof();
}

std::string StreamPageLines::Next() {
  std::string line;
  if (!std::getline(in_, line)) {
    if (in_.bad()) throw std::runtime_error("the page could not be read");
    return {};
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

bool TableColumnsFromHeader(const std::string& header, TableFormat format, TableColumns& out) {
  out = {};
  if (format == TableFormat::Old) {
    // The columns start left of their titles: "latency" at 41 gives 40, "history" at 30 gives 25.
    // A missing title gives a negative start and fails the test below.
    out.latency = PositionOf(header, "latency") - 1;
    out.latencyHistory = PositionOf(header, "history") - 5;
    out.uptimeHistory = 300;
    out.uptime = PositionOf(header, "uptime") - 1;
    return out.latency >= 1 && out.latencyHistory >= 1 && out.uptime >= 1;
  }
  if (format != TableFormat::Version2) return false;
  // The trailing blank keeps this from matching "latent-hist"; "uptime " below works the same way.
  out.latency = PositionOf(header, "latent ");
  out.latencyHistory = PositionOf(header, "latent-hist");
  out.uptimeHistory = PositionOf(header, "uptime-hist");
  out.uptime = PositionOf(header, "uptime ");
  // A header without one of its titles cannot place that column: its table is
  // refused.
  return out.latency >= 1 && out.latencyHistory >= 1 && out.uptimeHistory >= 1 && out.uptime >= 1;
}

std::string BuildStatsRow(const std::string& line, TableFormat format, const TableColumns& c) {
  bool old = format == TableFormat::Old;
  std::string name = LeftOf(line, " ");
  name = (name + std::string(13, ' ')).substr(0, 13);
  std::string latencyHistory = FieldAt(line, c.latencyHistory, 12);
  if (old) latencyHistory = TranslateOldHistory(latencyHistory);
  std::string uptimeHistory = old ? std::string(12, ' ') : FieldAt(line, c.uptimeHistory, 12);
  std::string latency = LatencyField(FieldAt(line, c.latency, 5));
  std::string uptime = FieldAt(line, c.uptime, 5);
  // The widths add up to 13 + 12 + 2 + 5 + 3 + 12 + 2 + 5 + 1 = 55. Changing one shifts the
  // columns for the readers of RemStats.
  return name + latencyHistory + "  " + latency + "   " + uptimeHistory + "  " + uptime + "%";
}

PageScan ScanStatsPage(PageLines& page, int kind, CapabilityPage* caps) {
  return Scanner(page, kind, caps).Run();
}

}  // namespace zvl
