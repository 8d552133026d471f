#pragma once
// The news retrieval run: every due news profile in turn, its server, its groups, the header
// scan and the selection; the stored positions, the duplicate filter and the download are
// the seams below.
#include <cstdint>
#include <string>

#include "news/article_table.h"
#include "news/get_news.h"

namespace zvl {

// One profile of the run, as the download sees it.
struct NewsProfile {
  int row = 0;
  std::string nickname, server;
  std::string target;  // the folder articles are filed in, or the mailbox file
  bool folderMode = true;
  std::int64_t linesMin = 0, linesMax = 10000000;  // the lines range of the candidates
  long FetchedCount = 0, SavedCount = 0;
};

// What the stored positions, the duplicate index and the download add to the run. The base
// class is what the run does without them: every group from its first article, nothing
// downloaded.
class NewsSeams {
 public:
  virtual ~NewsSeams() = default;
  // The first article to scan: one after the stored position, at least the group's first.
  virtual std::int64_t LookUpGroupPosition(const NewsProfile&, const std::string& /*group*/,
                                           std::int64_t groupFirst) {
    return groupFirst;
  }
  virtual void FilterSeenArticles(const NewsProfile&, ArticleTable&) {}
  // Downloads and files the marked articles; false when the profile ends there.
  virtual bool DownloadGroupArticles(GetNews&, NewsProfile&, ArticleTable&,
                                     const std::string& /*group*/) {
    return true;
  }
  // After the group loop of a run not aborted, with the number of groups listed.
  virtual void RewriteGroupPositions(const NewsProfile&, long /*listedGroups*/) {}
  // Closes whatever the download may hold open (the error exit and the end of a profile).
  virtual void CloseProfileFiles() {}
  // The dialler (DialOrHangUp(True)).
  virtual void Dial() {}
  // Whether a split-message part was filed in this run.
  virtual bool PartFiled() const { return false; }
};

// The due test of news row p at `now` (a date).
bool NewsProfileDue(int row, double now);

// RetrieveNews: the whole run, inside the loaded news window.
void RetrieveNews(GetNews& window, NewsSeams& seams);

// The hidden window's Load: marks the news job busy and runs the retrieval; an error that
// escapes it is shown in the "ErrorLoad" box. Unload ends the busy mark.
void GetNewsLoad(GetNews& window, NewsSeams& seams);
void GetNewsUnload();

// The user's abort: ends the run's current wait and its connection.
void AbortNewsRetrieval();

}  // namespace zvl
