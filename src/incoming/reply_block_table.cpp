/*
 * Turns the reply-block records held as text in the nym registry into a table, and later writes a
 * use time back into the records that matched. LoadReplyBlockTable walks the registry columns and
 * cuts each text into blocks, which ReadBlock sorts into key lines and passphrases.
 * MarkReplyBlocksUsed then looks up the tag of every flagged entry again and edits the registry
 * text in place. Both take NymRegistryLock first, because events are handled along the way and
 * other code may run then.
 */
#include "incoming/reply_block_table.h"

#include <algorithm>
#include <cstdio>
#include <exception>

#include "core/cnf_cells.h"
#include "core/language.h"
#include "core/main_window_log.h"
#include "core/state.h"
#include "core/text_basics.h"
#include "core/util.h"
#include "nym/nym_state.h"
#include "nym/reply_block_lookup.h"

namespace zvl {

namespace {

constexpr std::size_t kMaxCountedLines = 76;

// The lock is a plain flag: it is tested again after every wait and set straight after the test,
// with no event handled in between.
void WaitAndTakeRegistryLock() {
  while (St().nym.NymRegistryLock) WaitForEvents();
  St().nym.NymRegistryLock = true;
}

std::vector<std::string> TextLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    pos = end + 1;
  }
  return lines;
}

// The caller makes sure the line holds a colon. Tabs are erased from the key wherever they stand,
// so a tab-indented "Tag" still compares equal to "tag".
void ReadKeyLine(const std::string& line, ReplyBlockEntry& entry) {
  const std::size_t colon = line.find(':');
  std::string key = Lower(Trim(line.substr(0, colon)));
  key.erase(std::remove(key.begin(), key.end(), '\t'), key.end());
  const std::string value = Trim(line.substr(colon + 1));
  if (key == "tag") {
    entry.Tag = LeftOf(value, " ");
  } else if (key == "folder") {
    entry.Destination = ReplyBlockFolder(value);
  } else if (key == "file") {
    entry.Destination = "file:" + value;
  } else if (key == "created" || key == "used") {
    const double date = SafeCDate(value);
    // Zero means no date yet, so the first date is taken as it is; after that only a later one
    // replaces it, whichever of the two lines comes first.
    if (entry.LastUsed == 0 || date > entry.LastUsed) entry.LastUsed = date;
  }
}

ReplyBlockEntry ReadBlock(const std::string& blockText) {
  ReplyBlockEntry entry;
  std::size_t counted = 0;
  for (const std::string& line : TextLines(blockText)) {
    if (Trim(line).empty()) continue;
    // Blank lines are not counted but the marker line is, so at most 75 lines of content are read
    // from a block.
    if (++counted > kMaxCountedLines) break;
    if (counted == 1) continue;  // the "---block" line
    // A key line needs both a colon and an indent. A passphrase such as "a:b" at the start of a
    // line therefore stays a passphrase, and an indented line without a colon is one too, indent
    // included.
    if (line.find(':') != std::string::npos && (line[0] == ' ' || line[0] == '\t'))
      ReadKeyLine(line, entry);
    else
      entry.Passphrases.push_back(line);
  }
  return entry;
}

// Reads the blocks of one registry text into the table. A text of blanks and empty lines (the
// prior text after an update from an empty current set) holds no records and is left as it
// is: marked, it would end the account's prior records with a lone "---block" line that
// pruning then counts as a set.
void ReadRecordText(std::string& cell, ReplyBlockTable& table) {
  if (cell.find_first_not_of(" \t\r\n") == std::string::npos) return;
  if (Lower(cell).find("---block") == std::string::npos)
    cell = std::string("---block") + kCrLf + cell;
  // Lowered only after the marker is in place, since positions found here are used to cut the
  // original text; both must have the same length.
  const std::string low = Lower(cell);
  std::size_t start = low.find("---block");
  while (start != std::string::npos && table.Entries.size() < ReplyBlockTable::kMaxEntries) {
    const std::size_t nextEnd = low.find("---endblock", start + 8);
    const std::size_t nextBlock = low.find("---block", start + 8);
    // A block ends at its end marker, at the next block or at the end of the text, whichever is
    // first. A marker not found gives npos, the largest value, so it never wins.
    const std::size_t end = std::min({nextEnd, nextBlock, cell.size()});
    table.Entries.push_back(ReadBlock(cell.substr(start, end - start)));
    start = end < cell.size() ? low.find("---block", end) : std::string::npos;
  }
}

}  // namespace

bool LoadReplyBlockTable(ReplyBlockTable& table) {
  auto& st = St();
  table = {};
  WaitAndTakeRegistryLock();
  try {
    // All current sets are read before any prior set, so their entries come first in the table.
    for (int column : {NymsCol::CurrentSets, NymsCol::PriorSets}) {
      for (std::size_t row = 0; row < st.Nyms.size(); ++row) {
        if (st.Nyms[row][NymsCol::Address].empty()) break;
        ReadRecordText(st.Nyms[row][static_cast<std::size_t>(column)], table);
        PumpEvents();
      }
    }
  } catch (const std::exception& e) {
    st.nym.NymRegistryLock = false;
    st.nym.NymTagCache.clear();
    st.DecryptQueueCount = 0;
    LogEvent(Lang(LangId::RegistryUnreadable) + kCrLf + "      " + e.what(), 4, true, true);
    return false;
  }
  st.nym.NymRegistryLock = false;
  // The flags run parallel to Entries, and MarkReplyBlocksUsed pairs them by index.
  table.Matched.assign(table.Entries.size(), false);
  return true;
}

void SortByDateDescending(int first, int last, const std::vector<double>& dates,
                          std::vector<int>& order) {
  // `last` is inclusive, hence the + 1. With dates {5, 9, 5}, order {0, 1, 2} becomes {1, 0, 2}:
  // the two equal dates keep their places.
  if (first < last)
    std::stable_sort(order.begin() + first, order.begin() + last + 1, [&](int a, int b) {
      return dates[static_cast<std::size_t>(a)] > dates[static_cast<std::size_t>(b)];
    });
  PumpEvents();
}

std::string ReplyBlockFolder(const std::string& value) {
  const std::string mail =
      StripTrailingBackslash(St().Cnf[CnfSec::Retrieval][CnfRetrieval::MailFolder]);
  return PathInFolder(mail, Trim(value));
}

std::string UsedStamp(double date) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const DateParts d = SplitDate(date);
  char buf[40];
  // Month 1 gives 12 % 12 = 0, "Jan", and month 12 gives 23 % 12 = 11, "Dec"; adding 11 instead of
  // taking 1 away keeps the index from going below zero.
  std::snprintf(buf, sizeof buf, "%02d-%s-%04d %02d:%02d", d.day, kMonths[(d.month + 11) % 12],
                d.year, d.hour, d.minute);
  return buf;
}

namespace {

// Stamps the first record of one tag; true when a registry text changed.
bool StampTag(const std::string& tag) {
  auto& st = St();
  // A stamp can change the length of a text and shift the records behind it, so each lookup starts
  // with an empty tag cache.
  st.nym.NymTagCache.clear();
  st.nym.NymRegistryLock = true;  // FindReplyBlock clears it again
  std::string value, record;
  int row = -1, column = -1;
  long start = -1;
  FindReplyBlock(tag, value, row, column, true, record, start);
  if (row < 0 || start < 1) return false;
  const std::size_t p = Lower(record).find("used:");
  if (p == std::string::npos) return false;
  const std::size_t e = record.find(kCrLf, p);
  if (e == std::string::npos) return false;
  // p + 5 steps over "used:", keeping its case; the old value up to the line end is replaced and
  // the line end itself stays.
  const std::string stamped =
      record.substr(0, p + 5) + "    " + UsedStamp(SafeNow()) + record.substr(e);
  std::string& cell = st.Nyms[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
  // `start` counts from 1, so a record at the very front has start 1 and offset 0. The length
  // replaced is that of the old record, not of the stamped one.
  cell.replace(static_cast<std::size_t>(start - 1), record.size(), stamped);
  return true;
}

}  // namespace

bool MarkReplyBlocksUsed(const ReplyBlockTable& table) {
  auto& st = St();
  WaitAndTakeRegistryLock();
  bool changed = false;
  try {
    for (std::size_t k = 0; k < table.Matched.size() && k < table.Entries.size(); ++k)
      if (table.Matched[k] && StampTag(table.Entries[k].Tag)) changed = true;
  } catch (const std::exception& e) {
    st.nym.NymRegistryLock = false;
    LogEvent(Lang(LangId::ReplyBlockStampFailed) + kCrLf + "      " + e.what(), 4, true, true);
  }
  PumpEvents();
  return changed;
}

}  // namespace zvl
