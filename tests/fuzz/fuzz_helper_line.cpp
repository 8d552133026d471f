// The one argument zvl2dos is started with.
#include "core/state.h"
#include "fuzz_support.h"
#include "helper_line.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zvl::ResetState();
  auto line = zvl2dos::ParseHelperLine(zvl::fuzz::Bytes(data, size));
  if (line) {
    // An empty tag is accepted as well as one of 5 characters; input that gives no line skips
    // these checks altogether.
    if (!line->tag.empty() && line->tag.size() != 5) zvl::fuzz::Fail("a tag not of 5 characters");
    (void)line->Secret();
    (void)line->Pause();
  }
  return 0;
}
