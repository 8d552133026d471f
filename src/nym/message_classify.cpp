/*
 * Reads the start of a message file, lowers its case once and runs plain text searches and the
 * configured header filters over that copy. Anything beyond the part read has no influence on the
 * flags.
 */
#include "nym/message_classify.h"

#include <fstream>
#include <vector>

#include "core/header_filter.h"
#include "core/state.h"
#include "core/util_text.h"

namespace zvl {

namespace {

constexpr std::size_t kHeadSize = 4096;
constexpr long kMaxFilterIndex = 300;

bool ReadHead(const std::string& path, std::string& head) {
  // Binary mode keeps the CR LF pairs that the message/partial search relies on.
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  head.assign(kHeadSize, '\0');
  in.read(head.data(), static_cast<std::streamsize>(kHeadSize));
  // A file shorter than the buffer sets eof and fail but not bad, so it still counts as read;
  // gcount then trims the padding.
  if (in.bad()) return false;
  head.resize(static_cast<std::size_t>(in.gcount()));
  return true;
}

bool MatchesAnyFilter(const std::string& head) {
  std::string filters = St().Cnf[CnfSec::Retrieval][CnfRetrieval::HeaderFilters];
  std::vector<std::string> lines;
  // The result is used as the index of the last line, not as a count.
  const long last = SplitLines(filters, lines, kMaxFilterIndex, false);
  for (long i = 0; i <= last; ++i) {
    const std::string& line = lines[static_cast<std::size_t>(i)];
    if (Trim(line).empty()) continue;
    if (HeaderFilterMatches(head, line)) return true;
  }
  return false;
}

}  // namespace

void ClassifyMessageFile(const std::string& path, bool& isPgp, bool& matchesFilter,
                         bool& isPartial) {
  isPgp = false;
  matchesFilter = false;
  isPartial = false;
  std::string head;
  if (!ReadHead(path, head)) return;
  head = Lower(std::move(head));
  matchesFilter = MatchesAnyFilter(head);
  isPgp = head.find("-----begin pgp signed message-----") != std::string::npos ||
          head.find("-----begin pgp message-----") != std::string::npos;
  isPartial = head.find("\r\ncontent-type: message/partial") != std::string::npos;
}

}  // namespace zvl
