// The header scan reader over any file, then the selection: the first line is the save list
// (an invalid pattern raises PatternError, which the run turns into its error exit).
#include <string>

#include "core/state.h"
#include "fuzz_support.h"
#include "news/article_select.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zvl::fuzz::ReuseState();
  std::string bytes = zvl::fuzz::Bytes(data, size);
  std::string path = zvl::fuzz::WriteScratch("scan.tmj", bytes).string();
  zvl::ArticleTable table(1, 1000);
  for (int field : {int{zvl::FieldSubject}, int{zvl::FieldFrom}, -1})
    if (!zvl::ReadHeaderScanFile(path, field, table)) zvl::fuzz::Fail("scan file not read");
  for (const auto& [k, a] : table.Rows())
    if (!table.InRange(table.First() + k)) zvl::fuzz::Fail("entry outside the range");
  std::string save = bytes.substr(0, bytes.find('\n'));
  try {
    zvl::SelectArticles(table, save, "from: *x*", 0, 10000000, true,
                        [](const char*, const char*, const char*) { return 1; });
  } catch (const zvl::PatternError&) {
  }
  return 0;
}
