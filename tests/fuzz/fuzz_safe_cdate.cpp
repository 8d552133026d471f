// SafeCDate over any text (the stored dates of the data files), the date written back in the
// general form and read again.
#include "core/program_data.h"
#include "core/state.h"
#include "core/util_date.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zvl::ResetState();
  std::string text = zvl::fuzz::Bytes(data, size);
  double d = zvl::SafeCDate(text);
  if (d != d) zvl::fuzz::Fail("SafeCDate gave NaN");
  std::string general = zvl::GeneralDateText(d);
  (void)zvl::SafeCDate(general);
  (void)zvl::SplitDate(d);
  double kept = 0;
  (void)zvl::ParseKeepDate(text, kept);
  return 0;
}
