// The texts of the date and time page: the three time formats (12-hour dial,
// 12-hour with AM/PM, 24-hour) and the eight date formats, each numbered as
// the settings "timeformat" and "dateformat" store it. A number outside the
// range gives an empty text.
#pragma once

#include "base/GfString.h"

namespace SetupTimeText {

constexpr int c_timeFormats = 3;
constexpr int c_dateFormats = 8;

// hour 0..23.
GfString time(int format, int hour, int minute);
// month 1..12, weekday 0 (Sunday) to 6, year the calendar year.
GfString date(int format, int year, int month, int day, int weekday);

const char* weekdayName(int weekday);
const char* monthName(int month);

} // namespace SetupTimeText
