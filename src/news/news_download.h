#pragma once
// What the news run does with a group once its articles are selected: the stored positions,
// the duplicate filter, the download of every article to be saved (and, in full-retrieval
// mode, of every other candidate, read and discarded) with the progress bar and the Abort /
// Retry / Ignore box, and the filing. One object serves one run.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "news/news_positions.h"
#include "news/news_run.h"

namespace zvl {

class NewsRetrievalSeams : public NewsSeams {
 public:
  std::int64_t LookUpGroupPosition(const NewsProfile& p, const std::string& group,
                                   std::int64_t groupFirst) override;
  void FilterSeenArticles(const NewsProfile& p, ArticleTable& table) override;
  bool DownloadGroupArticles(GetNews& w, NewsProfile& p, ArticleTable& table,
                             const std::string& group) override;
  void RewriteGroupPositions(const NewsProfile& p, long listedGroups) override;
  void CloseProfileFiles() override;
  bool PartFiled() const override { return partFiled_; }

 private:
  class GroupDownload;
  GroupPositions& Positions(int row);

  std::map<int, std::unique_ptr<GroupPositions>> positions_;
  bool partFiled_ = false;
};

}  // namespace zvl
