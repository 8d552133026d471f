#pragma once
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "core/state.h"
#include "core/win_services.h"
#include "platform/clock.h"
#include "support/state_fixture.h"

namespace zvl::test {

// Sets TZ for one test and puts the old value back after it.
class TzGuard {
 public:
  explicit TzGuard(const char* tz) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    Set(tz);
  }
  ~TzGuard() {
    if (old_)
      ::setenv("TZ", old_->c_str(), 1);
    else
      ::unsetenv("TZ");
    ::tzset();
  }
  void Set(const char* tz) {
    ::setenv("TZ", tz, 1);
    ::tzset();
  }

 private:
  std::optional<std::string> old_;
};

// A moment given in UTC calendar terms.
inline TimePoint Utc(int y, int mo, int d, int h, int mi, int s, int ms = 0) {
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = s;
  return std::chrono::system_clock::from_time_t(::timegm(&tm)) + std::chrono::milliseconds(ms);
}

// A test run in a chosen time zone: Zone() sets TZ and the clock, then the offset, as
// start-up does.
class ZoneTest : public ::testing::Test {
 protected:
  void Zone(const char* tz, TimePoint now) {
    guard.Set(tz);
    f.clock.Set(now);
    St().TimeZoneOffset = GetTimeZoneOffset();
  }
  TzGuard guard{"UTC0"};
  StateFixture f;
};

}  // namespace zvl::test
