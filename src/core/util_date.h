#pragma once
// Dates as the stored files and the rest of the program count them: a double of days since
// 30 December 1899, local time, the time of day as the fraction (0 = no date).
#include <array>
#include <ctime>
#include <string>

#include "platform/clock.h"

namespace zvl {

struct DateParts {
  int year = 1899, month = 12, day = 30;
  int hour = 0, minute = 0, second = 0;
  int weekday = 6;  // 0 Sunday .. 6 Saturday
};

// Day number of a calendar date (no validity check; months and days may overflow like
// DateSerial does).
double DateSerial(int year, int month, int day);
// Fraction of a day.
double TimeSerial(int hour, int minute, int second);
// A day number and a time of day joined as the stored form does (before 1899-12-30 the time
// counts away from zero).
double JoinDate(double dayNumber, double timeOfDay);
// The calendar parts of a date, rounded to the second.
DateParts SplitDate(double date);
// True when y-m-d is a real calendar day.
bool IsValidDay(int year, int month, int day);

// Conversions between a date and the system's time, in local time (TZ respected).
double DateFromUnix(std::time_t t);
std::time_t UnixFromDate(double date);
// The C library's broken-down local time of a date, for strftime and mktime (tm_isdst -1:
// mktime works out whether summer time applies).
std::tm TmFromDate(double date);
double DateFromTimePoint(TimePoint t);

// The general date text of a date: "yyyy-mm-dd hh:nn:ss", the time alone when the date part
// is zero, the date alone at midnight. SafeCDate reads it back to the second.
std::string GeneralDateText(double date);

// A text read as a date: a number of days, "yyyy-mm-dd[ hh:nn[:ss]]", "m/d/yyyy",
// "d.m.yyyy", "d Mon yyyy", "Mon d yyyy", each with an optional time "h:nn[:ss][ AM|PM]",
// or a time alone. The zero date when it is none of them (for example "N/A").
double SafeCDate(const std::string& value);

// Day and month names of the date display pattern, Sunday and January first.
struct DateNames {
  std::array<std::string, 7> shortDays, longDays;
  std::array<std::string, 12> shortMonths, longMonths;
};

// The English names ("Sun", "Sunday", "Jan", "January").
DateNames EnglishDateNames();
// The names of the system's language settings (LC_ALL, LC_TIME, LANG); English where the
// settings name no usable locale. Reads the locale each call: callers take it once per job.
DateNames SystemDateNames();
// The names of one locale ("de_DE.UTF-8"); false, and `names` untouched, when it is missing.
bool LocaleDateNames(const std::string& locale, DateNames& names);

// A date written with a display pattern such as "ddd dd mmm yy h:nna/p" (Cnf 4,8):
// "d" "dd" day, "ddd" "dddd" weekday name; "m" "mm" month number, "mmm" "mmmm" month name;
// "yy" "yyyy" year; "h" "hh" hour; "n" "nn" minutes; "s" "ss" seconds; "a/p" and "am/pm"
// (upper or lower case, written as given) switch to a 12-hour clock. Text in double quotes and
// the character after "\" are written as they stand, as is every other character. Letters
// match without regard to case. False, with `out` untouched, when the date cannot be written
// (not a number, or outside the years 100 to 9999).
bool FormatDatePattern(double date, const std::string& pattern, const DateNames& names,
                       std::string& out);
// The same with the system's names, for a pattern the user types (the retrieval settings'
// preview): false, with `out` empty, also for an empty pattern or a run of a pattern letter of
// a length the notation has no meaning for ("ddddd", "yyy", "hhh").
bool FormatDatePattern(double date, const std::string& pattern, std::string& out);

}  // namespace zvl
