// One line of an FTP LIST reply as a name and a time key, so that the FTP
// client can fetch the newest entry of a pattern. Two listing styles are
// understood: Unix (permissions, links, owner, group, size, month, day, time
// or year, name) and DOS (date, time with AM or PM, <DIR> or a size, name).
// Files and directories are not told apart: every entry with a name and a
// date is a candidate.
//
// A time key orders by year, month, day, hour and minute; years before 1970
// count as 1970. A Unix entry shown with a time (this year's, without one)
// gets the year 2100, so that it ranks above every entry shown with a year.
#pragma once

#include "base/GfString.h"

#include <cstddef>
#include <cstdint>

class FtpParse {
public:
    using TimeKey = int64_t;
    static constexpr int c_timeYear = 2100;

    virtual ~FtpParse() = default;

    // True when the line was accepted. The name is always set (empty for a
    // line that is no entry, such as "total 24"), the key too (the lowest
    // key for a rejected line).
    bool parse(const GfString& line, TimeKey& key, GfString& name) const;
    // A month name that stands as a field of its own, followed by the day:
    // month 0 ("Jan") to 11 ("Dec"), position behind the name.
    bool findMonth(const GfString& line, std::size_t& position, int& month) const;
    static TimeKey makeTime(int year, int month, int day, int hour, int minute);
    static TimeKey lowestKey() { return makeTime(0, 0, 0, 0, 0); }

private:
    bool parseUnix(const GfString& line, TimeKey& key, GfString& name) const;
    bool parseDos(const GfString& line, TimeKey& key, GfString& name) const;
};
