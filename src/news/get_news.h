#pragma once
// The news window's side of the NNTP control: the fields its events write and the waiting run
// reads. The hidden Qt window (frm_get_news.h) owns one of these around its control.
#include <cstdint>
#include <string>

#include "news/nntp_client.h"

namespace zvl {

// Outcome of the operation the run waits for.
enum NewsStateValue : int {
  NewsWaiting = 0,
  NewsGroupSelected = 1,
  NewsDocumentDone = 2,
  NewsFailed = 3,
  NewsTimedOut = 4,
  NewsAuthRefused = 5,
};

class GetNews : public NntpEvents {
 public:
  explicit GetNews(NntpClient& control) : NNTP1(control) { NNTP1.SetEvents(this); }
  ~GetNews() override { NNTP1.SetEvents(nullptr); }

  NntpClient& NNTP1;
  int NewsState = NewsWaiting;
  std::string NewsErrorText;
  int NewsErrorNumber = 0;
  std::string NewsUser, NewsPassword;
  std::int64_t GroupFirstArticle = 0, GroupLastArticle = 0;

  void AuthenticateRequest(std::string& userId, std::string& password) override {
    userId = NewsUser;
    password = NewsPassword;
  }
  void AuthenticateResponse(bool authenticated) override {
    if (!authenticated) NewsState = NewsAuthRefused;
  }
  void SelectGroup(const std::string&, std::int64_t firstMessage, std::int64_t lastMessage,
                   std::int64_t) override {
    GroupFirstArticle = firstMessage;
    GroupLastArticle = lastMessage;
    NewsState = NewsGroupSelected;
  }
  void DocOutput(const NntpDocOutput& doc) override {
    if (doc.DocState == nntp::icDocError)
      NewsState = NewsFailed;
    else if (doc.DocState == nntp::icDocEnd && NewsState == NewsWaiting)
      NewsState = NewsDocumentDone;
  }
  void Error(int number, const std::string& description) override {
    NewsState = NewsFailed;
    NewsErrorText = description;
    NewsErrorNumber = number;
  }
  void Timeout() override { NewsState = NewsTimedOut; }
};

}  // namespace zvl
