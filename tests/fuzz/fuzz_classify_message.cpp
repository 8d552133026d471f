// ClassifyMessageFile over any head and any spam filters: the input up to its first NUL byte
// is Cnf(4,2), the rest the message file. Filters are outside input too (pasted lists), and
// the matcher must stay within text x pattern length whatever they hold.
#include <string>

#include "core/header_filter.h"
#include "core/state.h"
#include "fuzz_support.h"
#include "nym/message_classify.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zvl::fuzz::FreshState();
  const std::string input = zvl::fuzz::Bytes(data, size);
  const std::size_t nul = input.find('\0');
  const std::string filters = nul == std::string::npos ? std::string() : input.substr(0, nul);
  const std::string file = nul == std::string::npos ? input : input.substr(nul + 1);
  zvl::St().Cnf[zvl::CnfSec::Retrieval][zvl::CnfRetrieval::HeaderFilters] = filters;
  const auto path = zvl::fuzz::WriteScratch("message.txt", file);
  bool pgp = true, matched = true, partial = true;
  zvl::ClassifyMessageFile(path.string(), pgp, matched, partial);
  if (filters.find_first_not_of(" ") == std::string::npos && matched)
    zvl::fuzz::Fail("a message matched an empty filter list");
  // The head against itself made a pattern of "?" only: lengths decide.
  const std::string head = file.substr(0, 4096);
  if (!zvl::HeaderPatternMatch(head, std::string(head.size(), '?')) ||
      zvl::HeaderPatternMatch(head, std::string(head.size() + 1, '?')))
    zvl::fuzz::Fail("\"?\" does not match exactly one character");
  return 0;
}
