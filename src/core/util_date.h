#pragma once
// Dates as the stored files and the rest of the program count them: a double of days since
// 30 December 1899, local time, the time of day as the fraction (0 = no date).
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

// `date` written with a date display pattern (the viewer's date column and the retrieval
// settings' preview): "d" "dd" day, "ddd" "dddd" weekday name, "m" "mm" month number, "mmm"
// "mmmm" month name, "yy" "yyyy" year, "h" "hh" hour, "n" "nn" minutes, "s" "ss" seconds
// (letters in either case); "a/p" or "am/pm" anywhere switches the hours to a 12-hour clock and
// is written as the marker in the case typed; every other character stands for itself. Day and
// month names come from the C library's LC_TIME locale. False, with `out` empty, for an empty
// pattern or a run of a pattern letter of a length the notation has no meaning for ("ddddd").
bool FormatDatePattern(double date, const std::string& pattern, std::string& out);

}  // namespace zvl
