// Whether a date and time from the master is one the clock can be set to.
// The wire carries each field in 8 or 16 bits unchecked; a month 13, a day 0
// or a year 0 would otherwise be normalised into some other date.
#pragma once

#include <ctime>

namespace VorpCalendar {

// The years the panel's clock takes.
constexpr int c_firstYear = 1970;
constexpr int c_lastYear = 2999;

// True for a real local date and time in POSIX form (month 0-11, years since
// 1900); the weekday is not consulted.
bool isValid(const std::tm& time);

} // namespace VorpCalendar
