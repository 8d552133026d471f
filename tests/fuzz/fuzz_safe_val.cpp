// SafeVal over any text, and the number written back in the stored sign-position form.
#include "core/state.h"
#include "core/util_text.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zvl::ResetState();
  double v = zvl::SafeVal(zvl::fuzz::Bytes(data, size));
  if (v != v) zvl::fuzz::Fail("SafeVal gave NaN");
  (void)zvl::SignPosition(v);
  (void)zvl::SafeVal(v);
  return 0;
}
