#pragma once
// Which articles of a group are saved: the profile's save and don't-save lists and its lines
// range, decided on the scanned headers alone.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "news/article_table.h"
#include "news/like_pattern.h"

namespace zvl {

struct SelectionEntry {
  enum class Kind { Subject, From, Esub };
  Kind kind = Kind::Subject;
  std::string text;  // the pattern (lowered) or, for Esub, the text after the prefix
  LikePattern pattern{""};
  bool hasPercent = false;        // Esub: a "%" separates subject and passphrase
  std::string plain, passphrase;  // Esub: both trimmed and cut to 255 characters
};

// The entries of one list text: one a line, blank lines skipped, at most 201.
std::vector<SelectionEntry> ParseSelectionList(const std::string& listText);

// True when the list text names the From header ("From:" in any case, anywhere).
bool ListsNeedFrom(const std::string& saveList, const std::string& dontSaveList);

// A candidate: its Lines value within the range and its subject not empty.
bool IsCandidate(const Article& a, std::int64_t linesMin, std::int64_t linesMax);

// The esub test: 0 when `esub` was made from `subject` with `passphrase`. The program passes
// ksTestSubject of the encrypted-subject library.
using EsubTester = std::function<int(const char* esub, const char* subject, const char* key)>;

// Sets ArticleMarks(MarkSelected, k) of every entry: 1 when the article is a candidate (lines
// in range, subject not empty), an entry of the save list matches and none of the don't-save
// list does. Throws PatternError for an entry with an unclosed "[".
void SelectArticles(ArticleTable& table, const std::string& saveList,
                    const std::string& dontSaveList, std::int64_t linesMin, std::int64_t linesMax,
                    bool esubAvailable, const EsubTester& tester = {});

}  // namespace zvl
