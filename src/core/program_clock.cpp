#include "core/program_clock.h"

#include <cmath>
#include <cstdio>

#include "core/state.h"
#include "core/util_date.h"

namespace zvl {

namespace {
constexpr double kSecond = 1.0 / 86400.0;
}

double SafeNow() {
  // The clock is never shifted here (see ShiftClockForPgpStamp), so there is nothing to
  // wait for while a signing run holds the stamp.
  return DateFromTimePoint(St().clock->Now());
}

void ShiftClockForPgpStamp(bool on) {
  State& s = St();
  if (on) {
    s.ClockShifted = true;
    double real = SafeNow();
    double target = std::floor(real) + s.TimeZoneOffset;
    s.ClockDelta = target - real;
    // The clock would have been set to the target plus one second (the target is a whole
    // minute, as the offset is).
    s.PgpStampMoment = target + kSecond;
    return;
  }
  s.ClockShifted = false;
  if (s.ClockDelta == -1.0) return;
  s.ClockDelta = -1.0;
  s.PgpStampMoment = 0;
}

std::time_t PgpStampTime() {
  const State& s = St();
  if (!s.ClockShifted || s.ClockDelta == -1.0) return 0;
  // Local date to GMT by the program's own offset, so the stamp is exactly 00:00:01 GMT.
  DateParts p = SplitDate(s.PgpStampMoment - s.TimeZoneOffset);
  double days = DateSerial(p.year, p.month, p.day) - 25569.0;
  return static_cast<std::time_t>(days) * 86400 + p.hour * 3600 + p.minute * 60 + p.second;
}

std::string PgpStampText() {
  std::time_t t = PgpStampTime();
  if (t == 0) return {};
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d%02d%02dT%02d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buf;
}

}  // namespace zvl
