#pragma once
// Dates in the forms mail needs: the RFC 822 header date in Greenwich time, the date of a
// pseudo-sender "From " line in local time, and the header date read back.
#include <string>

namespace zvl {

// mode 0: "15 Dec 2023 20:15:00 -0000" (the local date less TimeZoneOffset, day without a
// leading zero); mode 1: "Fri Dec 15 20:15:00 2023" (the local date, English names). The zero
// date means now (SafeNow).
std::string FormatMailDate(int mode, double date);

// The local date and time of an RFC 822 date text ("Fri, 15 Dec 2023 20:15:00 +0100 (CET)"),
// TimeZoneOffset added; the zero date when the text cannot be read.
double ParseMailDate(const std::string& text);

}  // namespace zvl
