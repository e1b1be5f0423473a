#include "setup/SetupTimeText.h"

#include <cstdio>

namespace SetupTimeText {

namespace {

    constexpr const char* c_weekdays[]
        = { "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday" };
    constexpr const char* c_months[] = { "January", "February", "March", "April", "May", "June", "July", "August",
        "September", "October", "November", "December" };

} // namespace

const char* weekdayName(int weekday)
{
    return weekday >= 0 && weekday <= 6 ? c_weekdays[weekday] : "";
}

const char* monthName(int month)
{
    return month >= 1 && month <= 12 ? c_months[month - 1] : "";
}

GfString time(int format, int hour, int minute)
{
    char text[32] = "";
    const int dial = hour % 12 == 0 ? 12 : hour % 12;
    switch (format) {
    case 1:
        std::snprintf(text, sizeof text, "%d:%02d", dial, minute);
        break;
    case 2:
        std::snprintf(text, sizeof text, "%d:%02d %s", dial, minute, hour < 12 ? "AM" : "PM");
        break;
    case 3:
        std::snprintf(text, sizeof text, "%d:%02d", hour, minute);
        break;
    default:
        break;
    }
    return text;
}

GfString date(int format, int year, int month, int day, int weekday)
{
    char text[64] = "";
    switch (format) {
    case 1:
        std::snprintf(text, sizeof text, "%s", weekdayName(weekday));
        break;
    case 2:
        std::snprintf(text, sizeof text, "%02d/%02d", month, day);
        break;
    case 3:
        std::snprintf(text, sizeof text, "%02d/%02d", day, month);
        break;
    case 4:
        std::snprintf(text, sizeof text, "%02d/%02d/%04d", month, day, year);
        break;
    case 5:
        std::snprintf(text, sizeof text, "%02d/%02d/%04d", day, month, year);
        break;
    case 6:
        std::snprintf(text, sizeof text, "%s %d, %4d", monthName(month), day, year);
        break;
    case 7:
        std::snprintf(text, sizeof text, "%d %s, %4d", day, monthName(month), year);
        break;
    case 8:
        std::snprintf(text, sizeof text, "%4d-%02d-%02d", year, month, day);
        break;
    default:
        break;
    }
    return text;
}

} // namespace SetupTimeText
