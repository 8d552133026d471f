#pragma once
// Where each newsgroup of a news profile was left (the profile's positions cell) and which
// articles were saved lately (the news duplicate index in the mail folder).
//
// The positions cell is a run of entries ":" + server + "," + group + "," + number, the
// leading ":" of an entry its only separator; keys (":" + server + "," + group + ",") are
// found without regard to case.
#include <cstdint>
#include <string>

#include "news/article_table.h"

namespace zvl {

inline constexpr char kNewsIndexName[] = "ZVL2NEWS.IDX";
inline constexpr int kNewsIndexRetentionDays = 7;
inline constexpr int kNewsIndexPrunedCell = 18;  // KeepDate cell of the last pruning

// ":" + server + "," + group + ",", both trimmed of blanks.
std::string PositionKey(const std::string& server, const std::string& group);

// The first new article: one after the stored number, at least the group's first article.
std::int64_t LookUpGroupPosition(const std::string& cell, const std::string& key,
                                 std::int64_t groupFirst);

// The positions of one news profile through one run: every article handled updates the cell
// at once; the groups carried to their last article are gathered, so that a profile whose
// every listed group got there keeps only those entries.
class GroupPositions {
 public:
  explicit GroupPositions(std::string& cell) : cell_(cell) {}
  // Article n of the group handled (fetched, skipped or not asked for); `isLast` when it is
  // the last of the group's range.
  void Record(const std::string& key, std::int64_t n, bool isLast);
  // After the group loop of a run that was not aborted.
  void Rewrite(long listedGroups);

 private:
  std::string& cell_;
  std::string CompletedPositions;
  long CompletedGroups = 0;
};

// Clears the marks of articles whose Message-ID a current block of the news duplicate index
// in `mailFolder` holds (one pass over the index); prunes the index at most once a day.
// Throws std::runtime_error when the index cannot be read.
void FilterSeenArticles(const std::string& mailFolder, ArticleTable& table);

// The news duplicate index of the mail folder.
std::string NewsIndexPath(const std::string& mailFolder);

}  // namespace zvl
