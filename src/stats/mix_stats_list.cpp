/*
 * Turns a fetched statistics page into the list file the Mixmaster client reads. Write chooses by
 * the scanned format: a version 2 table is rebuilt row by row in the old column layout, while any
 * other page is read back from disk and kept apart from some table rows. Both ways ask
 * ExcludedFromSelection about table rows, and that reads the settings in St(), so a changed
 * exclusion shows only after the next write.
 */
#include "stats/mix_stats_list.h"

#include <stdexcept>

#include "chain/hop_stats.h"
#include "core/state.h"
#include "core/text_basics.h"
#include "core/util.h"
#include "pgp/mix_list.h"
#include "pgp/mix_text.h"
#include "pgp/remailer_directory.h"
#include "platform/files.h"

namespace zvl {

namespace {

constexpr int kSelectListedOnly = 4;
constexpr int kMaxRows = 300;

// The first line index of the rows of the page's old Mixmaster table, or -1.
long OldTableStart(const std::vector<std::string>& lines) {
  for (std::size_t i = 0; i + 2 < lines.size(); ++i) {
    if (Lower(lines[i].substr(0, 12)) != "last update:") continue;
    if (Lower(LeftOf(lines[i + 1], " ")) == "mixmaster" && lines[i + 2].compare(0, 5, "-----") == 0)
      return static_cast<long>(i + 3);
  }
  return -1;
}

bool EndsTable(const std::string& line) {
  std::string t = Lower(Trim(line));
  return t.empty() || t == "</pre>";
}

}  // namespace

bool ExcludedFromSelection(const std::string& rowName) {
  const auto& cnf = St().Cnf[CnfSec::Remailers];
  std::string search = rowName;
  RemailerInfo info;
  FindRemailer(search, rk::Mixmaster, info);
  // A name the directory does not resolve is still checked, as its lower-case row name.
  const std::string name = info.name.empty() ? Lower(rowName) : info.name;
  // This list is tested first, so it wins over the allow-list in every mode.
  if (ListNamesRemailer(cnf[CnfRemailers::NeverChosen], name, info.address)) return true;
  return SafeVal(cnf[CnfRemailers::ExemptionEffect]) == kSelectListedOnly &&
         !ListNamesRemailer(cnf[CnfRemailers::ExemptionList], name, info.address);
}

std::string Version2ListText(const PageScan& scan) {
  std::string date = scan.rows[0];
  auto colon = date.find(':');
  // Cuts at the first colon only, so colons inside a time of day stay in the date.
  date = colon == std::string::npos ? "" : TrimLeft(date.substr(colon + 1));
  std::string text = std::string(kCrLf) + "Last update: " + date + kCrLf +
                     "mixmaster           history  latency  uptime" + kCrLf + std::string(44, '-') +
                     kCrLf;
  for (int i = 1; i <= scan.rowCount && i <= kMaxRows; ++i) {
    const std::string& row = scan.rows[static_cast<std::size_t>(i)];
    const std::string name = LeftOf(row, " ");
    if (row.empty() || ExcludedFromSelection(name)) continue;
    // Builds a row as wide as the 44 dashes: 15 for the name, 12 plus signs, a space, 8 for
    // latency, a space, 6 for uptime. Thus " 1:23" becomes " 1:23:00" and " 99.8" becomes "
    // 99.80%". The row must reach column 49, as substr throws when it starts past the end.
    text += (name + std::string(15, ' ')).substr(0, 15) + std::string(12, '+') + " " +
            row.substr(27, 5) + ":00 " + row.substr(49, 5) + "0%" + kCrLf;
  }
  return text + kCrLf;
}

std::string OldListText(const std::string& page) {
  const TextLines text = SplitTextLines(page);
  const std::vector<std::string>& lines = text.lines;
  long start = OldTableStart(lines);
  if (start < 0) return page;
  std::vector<std::string> kept;
  bool inTable = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (static_cast<long>(i) == start) inTable = true;
    // The closing line is itself kept, because inTable is cleared before the exclusion test. From
    // then on every line is copied, since start is met only once.
    if (inTable && (EndsTable(lines[i]) || static_cast<long>(i) - start >= kMaxRows))
      inTable = false;
    if (inTable && ExcludedFromSelection(LeftOf(lines[i], " "))) continue;
    kept.push_back(lines[i]);
  }
  return JoinTextLines(kept, text.eol);
}

std::string MixStatsListPath() {
  std::string setting = St().Cnf[CnfSec::Remailers][CnfRemailers::MixStatsFile];
  if (Trim(setting).empty()) setting = "mixmaste.htm";
  return MixFilePath(setting).string();
}

std::string MixStatsList::Write(const std::string& localFile, const PageScan& scan) {
  if (St().Cnf[CnfSec::Remailers][CnfRemailers::MixFolder].empty()) return {};
  std::string text;
  if (scan.format == TableFormat::Version2) {
    text = Version2ListText(scan);
  } else {
    // Throwing here comes before the write, so the list already in place is untouched.
    if (!ReadFileBytes(localFile, text)) throw std::runtime_error("cannot read " + localFile);
    text = OldListText(text);
  }
  // A list that cannot be put in place leaves the old one; the Mixmaster client still works
  // from that, so nothing is reported.
  WriteFileAtomic(MixStatsListPath(), text);
  return {};
}

}  // namespace zvl
