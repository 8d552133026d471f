/*
 * Marks the articles to save by running the two lists over the scanned table. ParseSelectionList
 * turns each line into an entry with its kind and its pattern or esub texts, and EntryMatches
 * tests that entry against one header of an article. The save list runs first and sets marks; the
 * don't-save list then clears them, so it wins wherever both match.
 */
#include "news/article_select.h"

#include "core/util_text.h"
#include "core/veskor.h"

namespace zvl {

namespace {

constexpr std::size_t kMaxEntryIndex = 200;
constexpr std::size_t kEsubLength = 48;
constexpr std::size_t kEsubTextLimit = 255;

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

SelectionEntry MakeEntry(const std::string& line) {
  SelectionEntry e;
  std::string entry = TrimLeft(line);
  std::string lowered = Lower(entry);
  if (StartsWith(lowered, "from:")) {
    e.kind = SelectionEntry::Kind::From;
    e.text = TrimLeft(lowered.substr(5));
  } else if (StartsWith(lowered, "esub:")) {
    e.kind = SelectionEntry::Kind::Esub;
    // Cut from the line as typed, not from the lowered copy, so subject and passphrase keep their
    // case. The first "%" splits them: "esub: Hello % Key" gives "Hello" and "Key".
    e.text = TrimLeft(entry.substr(5));
    std::size_t p = e.text.find('%');
    e.hasPercent = p != std::string::npos;
    if (e.hasPercent) {
      e.plain = Trim(e.text.substr(0, p)).substr(0, kEsubTextLimit);
      e.passphrase = Trim(e.text.substr(p + 1)).substr(0, kEsubTextLimit);
    }
    return e;
  } else if (StartsWith(lowered, "subject:")) {
    e.text = TrimLeft(lowered.substr(8));
  } else {
    e.text = lowered;
  }
  e.pattern = LikePattern(e.text);
  return e;
}

bool EntryMatches(const SelectionEntry& e, const Article& a, bool esubAvailable,
                  const EsubTester& tester) {
  if (e.kind == SelectionEntry::Kind::Esub) {
    // An entry without a "%" has no passphrase to test, so it matches nothing.
    if (!e.hasPercent || !esubAvailable) return false;
    std::string subject = Trim(a.fields[FieldSubject]);
    if (subject.size() != kEsubLength) return false;
    subject = subject.substr(0, kEsubTextLimit);
    return tester(subject.c_str(), e.plain.c_str(), e.passphrase.c_str()) == 0;
  }
  const std::string& field =
      a.fields[e.kind == SelectionEntry::Kind::From ? FieldFrom : FieldSubject];
  // Pattern and field are both lowered, so case does not count.
  return e.pattern.Matches(Lower(field));
}

}  // namespace

bool IsCandidate(const Article& a, std::int64_t linesMin, std::int64_t linesMax) {
  std::int64_t lines = a.marks[MarkLines];
  return lines >= linesMin && lines <= linesMax && !a.fields[FieldSubject].empty();
}

std::vector<SelectionEntry> ParseSelectionList(const std::string& listText) {
  std::vector<SelectionEntry> entries;
  std::string text = listText;
  std::vector<std::string> lines;
  long last = SplitLines(text, lines, kMaxEntryIndex, false);
  for (long i = 0; i <= last; ++i) entries.push_back(MakeEntry(lines[i]));
  return entries;
}

bool ListsNeedFrom(const std::string& saveList, const std::string& dontSaveList) {
  // Searches the whole text, not the prefixes: a subject entry that merely contains "from:" also
  // gives true.
  return Lower(saveList).find("from:") != std::string::npos ||
         Lower(dontSaveList).find("from:") != std::string::npos;
}

void SelectArticles(ArticleTable& table, const std::string& saveList,
                    const std::string& dontSaveList, std::int64_t linesMin, std::int64_t linesMax,
                    bool esubAvailable, const EsubTester& tester) {
  EsubTester test = tester ? tester : EsubTester(&ksTestSubject);
  const std::string* lists[2] = {&saveList, &dontSaveList};
  for (int list = 0; list < 2; ++list) {
    for (const auto& entry : ParseSelectionList(*lists[list])) {
      for (auto& [k, article] : table.Rows()) {
        if (!IsCandidate(article, linesMin, linesMax)) continue;
        // The don't-save pass looks only at rows already marked, so it can clear a mark but not
        // set one: 1 - list is 1 in the first pass and 0 in the second.
        if (list == 1 && article.marks[MarkSelected] != 1) continue;
        if (EntryMatches(entry, article, esubAvailable, test))
          article.marks[MarkSelected] = 1 - list;
      }
    }
  }
}

}  // namespace zvl
