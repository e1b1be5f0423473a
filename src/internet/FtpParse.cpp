#include "internet/FtpParse.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace {

struct MonthName {
    const char* name;
    int number;
};

constexpr MonthName c_ftpMonthNames[] = {
    { "Jan", 1 },
    { "Feb", 2 },
    { "Mar", 3 },
    { "Apr", 4 },
    { "May", 5 },
    { "Jun", 6 },
    { "Jul", 7 },
    { "Aug", 8 },
    { "Sep", 9 },
    { "Oct", 10 },
    { "Nov", 11 },
    { "Dec", 12 },
};

// The text after the first separator, empty without one.
GfString after(const GfString& text, const char* separator)
{
    const std::size_t at = text.find(separator);
    return at == GfString::npos ? GfString() : text.substr(at + std::char_traits<char>::length(separator));
}

// The text before the first separator, the whole text without one: the last
// field of a line has no blank behind it.
GfString before(const GfString& text, const char* separator)
{
    const std::size_t at = text.find(separator);
    return at == GfString::npos ? text : text.substr(0, at);
}

GfString trimLeading(const GfString& text, char c)
{
    const std::size_t first = text.find_first_not_of(c);
    return first == GfString::npos ? GfString() : text.substr(first);
}

// Leading blanks, an optional sign, decimal digits; 0 when there are none.
// Clamped, so that a run of digits cannot overflow.
int leadingNumber(const GfString& text)
{
    const long value = std::strtol(text.c_str(), nullptr, 10);
    return static_cast<int>(std::clamp<long>(value, -99999, 99999));
}

bool isDigit(char c)
{
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

} // namespace

FtpParse::TimeKey FtpParse::makeTime(int year, int month, int day, int hour, int minute)
{
    const auto field = [](int value, int high) { return static_cast<TimeKey>(std::clamp(value, 0, high)); };
    return (((field(std::max(year, 1970), 99999) * 100 + field(month, 99)) * 100 + field(day, 99)) * 100
               + field(hour, 99))
        * 100
        + field(minute, 99);
}

bool FtpParse::findMonth(const GfString& line, std::size_t& position, int& month) const
{
    for (std::size_t i = 1; i + 3 < line.size(); ++i) {
        if (line[i] < 'A' || line[i] > 'Z')
            continue;
        // A month stands between blanks and is followed by the day, so that
        // an owner or group called Mark or Decker is no date.
        if (line[i - 1] != ' ' || line[i + 3] != ' ')
            continue;
        const std::size_t day = line.find_first_not_of(' ', i + 3);
        if (day == GfString::npos || !isDigit(line[day]))
            continue;
        for (int row = 0; row < 12; ++row) {
            if (line.compare(i, 3, c_ftpMonthNames[row].name) == 0) {
                month = row;
                position = i + 3;
                return true;
            }
        }
    }
    return false;
}

bool FtpParse::parse(const GfString& line, TimeKey& key, GfString& name) const
{
    name.clear();
    key = lowestKey();
    if (line.empty())
        return true;
    const char first = line[0];
    if (GfString("-bcdlps").find(first) != GfString::npos)
        return parseUnix(line, key, name);
    if (isDigit(first))
        return parseDos(line, key, name);
    // Not an entry (the total line of a Unix listing, say): accepted with
    // the lowest key and no name, so it never wins.
    return true;
}

bool FtpParse::parseUnix(const GfString& line, TimeKey& key, GfString& name) const
{
    std::size_t position = 0;
    int month = 0;
    if (!findMonth(line, position, month))
        return false;
    GfString rest = trimLeading(line.substr(position), ' ');
    const int day = leadingNumber(rest);
    rest = trimLeading(after(rest, " "), ' ');
    const GfString field = before(rest, " ");
    int year = 0;
    int hour = 0;
    int minute = 0;
    if (field.find(':') != GfString::npos) {
        hour = leadingNumber(field);
        minute = leadingNumber(after(field, ":"));
        year = c_timeYear;
    } else {
        year = leadingNumber(field);
    }
    name = trimLeading(after(rest, " "), ' ');
    if (name.empty())
        return false;
    key = makeTime(year, month, day, hour, minute);
    return true;
}

bool FtpParse::parseDos(const GfString& line, TimeKey& key, GfString& name) const
{
    const int month = leadingNumber(line);
    GfString rest = after(line, "-");
    const int day = leadingNumber(rest);
    rest = after(rest, "-");
    int year = leadingNumber(rest);
    if (year <= 49)
        year += 2000;
    if (year < 1000)
        year += 1900;
    rest = trimLeading(after(rest, " "), ' ');
    int hour = leadingNumber(rest);
    const int minute = leadingNumber(after(rest, ":"));
    const GfString time = before(rest, " ");
    if (time.size() < 2)
        return false;
    // On the 12-hour clock 12 AM is midnight and 12 PM noon.
    if (time.find("PM") != GfString::npos)
        hour = hour % 12 + 12;
    else if (time.find("AM") != GfString::npos)
        hour = hour % 12;
    else
        return false;
    rest = trimLeading(after(rest, " "), ' ');
    rest = !rest.empty() && rest[0] == '<' ? after(rest, ">") : after(rest, " ");
    name = trimLeading(rest, ' ');
    if (name.empty())
        return false;
    key = makeTime(year, month, day, hour, minute);
    return true;
}
