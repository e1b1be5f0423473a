#include "vorp/VorpCalendar.h"

namespace VorpCalendar {

namespace {

    bool leapYear(int year)
    {
        return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    }

    int daysIn(int month, int year)
    {
        static constexpr int c_days[12] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
        return month == 1 && leapYear(year) ? 29 : c_days[month];
    }

} // namespace

bool isValid(const std::tm& time)
{
    const int year = time.tm_year + 1900;
    if (year < c_firstYear || year > c_lastYear || time.tm_mon < 0 || time.tm_mon > 11)
        return false;
    if (time.tm_mday < 1 || time.tm_mday > daysIn(time.tm_mon, year))
        return false;
    // A leap second (60) is a real time of day.
    return time.tm_hour >= 0 && time.tm_hour <= 23 && time.tm_min >= 0 && time.tm_min <= 59 && time.tm_sec >= 0
        && time.tm_sec <= 60;
}

} // namespace VorpCalendar
