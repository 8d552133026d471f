// Mail header dates read back (ParseMailDate), and what they give written out again.
#include <cmath>

#include "core/mail_date.h"
#include "core/state.h"
#include "core/util_date.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zvl::ResetState();
  double d = zvl::ParseMailDate(zvl::fuzz::Bytes(data, size));
  if (d != d) zvl::fuzz::Fail("ParseMailDate gave NaN");
  // A calendar day of the years 100..9999 moved by a zone of at most a few weeks.
  if (std::fabs(d) > 3e6) zvl::fuzz::Fail("ParseMailDate gave a date beyond the calendar");
  if (d != 0) {  // the zero date means now, which a run must not depend on
    (void)zvl::FormatMailDate(0, d);
    (void)zvl::FormatMailDate(1, d);
  }
  return 0;
}
