// A date display pattern of the retrieval settings (a hand-edited configuration file can hold
// any text) over a few dates: the text is written or refused, never read out of bounds.
#include "core/state.h"
#include "core/util_date.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zvl::ResetState();
  const std::string pattern = zvl::fuzz::Bytes(data, size);
  for (double date : {0.0, 46373.6041666, -700000.25, 2958465.99999}) {
    std::string out;
    if (!zvl::FormatDatePattern(date, pattern, out) && !out.empty())
      zvl::fuzz::Fail("a refused pattern left text behind");
  }
  return 0;
}
