// Pruning of the prior reply-block record sets of one account (Nyms column 2) to the limit.
#include <vector>

#include "chain/text_helpers.h"
#include "core/util_date.h"
#include "core/util_text.h"
#include "nym/nym_registry.h"

namespace zvl {

namespace {

using chaintext::FindNoCase;

// Prior sets are stored newest first, so stopping at this count drops the oldest.
constexpr int kMaxSets = 101;
constexpr int kMaxLines = 1001;

struct RecordSet {
  std::string text;    // its lines, then "---endblock"
  double created = 0;  // the latest of each; 0 for none
  double used = 0;
  double LastActivity() const { return used != 0 ? used : created; }
};

// Cuts the text from each "---block" to just before the next "---endblock", so a set with several
// records stays whole. A set without an end line runs to the end of the text and is the last.
std::vector<std::string> SetTexts(const std::string& prior) {
  std::vector<std::string> sets;
  std::size_t pos = 0;
  while (static_cast<int>(sets.size()) < kMaxSets) {
    std::size_t start = FindNoCase(prior, "---block", pos);
    if (start == std::string::npos) break;
    std::size_t end = FindNoCase(prior, "---endblock", start + 8);
    sets.push_back(prior.substr(start, end == std::string::npos ? end : end - start));
    if (end == std::string::npos) break;
    pos = end;
  }
  return sets;
}

// Rebuilds the set with CR LF line ends, without blank lines, and with its end line put back. The
// dates are the latest over all its records.
RecordSet ReadSet(const std::string& text) {
  RecordSet set;
  int lines = 0;
  std::size_t start = 0;
  while (start < text.size() && lines < kMaxLines) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (Trim(ReplaceAll(line, "\t", " ")).empty()) continue;
    ++lines;
    set.text += line + "\r\n";
    std::size_t colon = line.find(':');
    // Only indented lines are fields; this passes over the "---block" line even when it holds a
    // colon.
    if (colon == std::string::npos || (line[0] != ' ' && line[0] != '\t')) continue;
    std::string name = Lower(ReplaceAll(Trim(line.substr(0, colon)), "\t", ""));
    if (name != "created" && name != "used") continue;
    // The first colon splits the line, so "Created: 17-Dec-2026 04:40" keeps the colon of its time
    // in the value.
    double date = SafeCDate(Trim(line.substr(colon + 1)));
    double& kept = name == "created" ? set.created : set.used;
    if (date != 0 && (kept == 0 || date > kept)) kept = date;
  }
  set.text += "---endblock\r\n";
  return set;
}

std::string Join(const std::vector<RecordSet>& sets) {
  std::string out;
  for (const RecordSet& s : sets) out += s.text + "\r\n";
  return out;
}

// The index of the set to remove next under `better` (which prefers the later-listed on a
// tie), among the sets `eligible` accepts; -1 when none.
template <class Eligible, class Key>
int Pick(const std::vector<RecordSet>& sets, Eligible eligible, Key key) {
  int pick = -1;
  for (int i = 0; i < static_cast<int>(sets.size()); ++i)
    if (eligible(sets[i]) && (pick < 0 || key(sets[i]) <= key(sets[pick]))) pick = i;
  return pick;
}

}  // namespace

std::string PrunePriorRecords(const std::string& prior, std::size_t limit) {
  std::vector<RecordSet> sets;
  std::size_t joinedSize = 0;  // each set is joined with a CR LF after it
  for (const std::string& text : SetTexts(prior)) {
    sets.push_back(ReadSet(text));
    joinedSize += sets.back().text.size() + 2;
  }
  if (joinedSize <= limit) return Join(sets);

  auto undated = [](const RecordSet& s) { return s.created == 0 && s.used == 0; };
  auto unused = [](const RecordSet& s) { return s.used == 0; };
  auto any = [](const RecordSet&) { return true; };
  // Equal keys for all: Pick then takes the last listed, which is the oldest set.
  auto none = [](const RecordSet&) { return 0.0; };
  auto created = [](const RecordSet& s) { return s.created; };
  auto activity = [](const RecordSet& s) { return s.LastActivity(); };
  // Removes one set at a time until the rest fits. With limit 100 and three sets of 40 characters,
  // 126 falls to 84 after one removal and the pass stops.
  auto pass = [&](auto eligible, auto key) {
    for (int i = Pick(sets, eligible, key); i >= 0; i = Pick(sets, eligible, key)) {
      joinedSize -= sets[i].text.size() + 2;
      sets.erase(sets.begin() + i);
      if (joinedSize <= limit) return true;
    }
    return false;
  };
  // A later pass runs only when the one before has no eligible set left. The last may remove them
  // all, so a single set above the limit gives the empty text.
  if (pass(undated, none) || pass(unused, created) || pass(any, activity)) return Join(sets);
  return {};
}

}  // namespace zvl
