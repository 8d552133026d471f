#pragma once
// The program's one reading of "now", and the hidden signing time of the book option
// "Alter PGP time-stamp".
#include <ctime>
#include <string>

namespace zvl {

// The current local date and time (days since 1899-12-30) from St().clock, converted with
// the system's time zone (TZ respected).
double SafeNow();

// true: records the signing moment that hides when a message was signed: today's local date
// at 00:00 GMT (00:00 + TimeZoneOffset local time) plus one second, and marks the clock as
// shifted. false: ends the shift (does nothing when none was made). The system clock is never
// set: the PGP layers hand the moment to GnuPG (--faked-system-time) instead, so nothing else
// in the program ever reads a shifted clock.
void ShiftClockForPgpStamp(bool on);

// The signing moment while shifted (ClockShifted), in UTC: seconds since 1970, and the text
// "YYYYMMDDTHHMMSS" GnuPG takes. 0 / empty when no shift is in force.
std::time_t PgpStampTime();
std::string PgpStampText();

}  // namespace zvl
