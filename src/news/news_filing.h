#pragma once
// Files one saved article: as a new message file of the profile's folder, or appended to its
// mailbox file; classified, set apart as spam or as a part of a split message, or queued for
// decryption, and listed as new.
#include <string>
#include <vector>

#include "news/news_run.h"
#include "news/nntp_client.h"

namespace zvl {

struct NewsFilingResult {
  std::string path;        // where the article ended (the mailbox file when appended)
  std::string messageId;   // the value of its last Message-ID header ("" when none)
  bool partFiled = false;  // filed in the parts folder
};

// Writes the article from its header list and the body in `bodyFile` (which is deleted).
// FileBeingRetrieved names the file being written. Throws std::runtime_error when a file step
// fails (the spam or parts folder missing included).
NewsFilingResult FileNewsArticle(const NewsProfile& profile, const std::vector<NntpHeader>& headers,
                                 const std::string& bodyFile);

}  // namespace zvl
