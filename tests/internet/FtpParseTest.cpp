// The listing parser on Unix and DOS lines, the choice of the newest entry
// of a listing, and the passive-mode address of a 227 reply.
#include "internet/FtpParse.h"
#include "internet/FtpProto.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks the text side of FTP without a server, in three tables: one listing line to a name and a
// time key, a whole listing to the entry chosen, and a 227 reply to a host and port. The first
// field of each row becomes the test's name, so it must be unique in its table and hold only
// letters, digits and underscores. Keys are compared with makeTime() or with each other, never
// with a literal number, so their encoding may change as long as the order holds.
struct ListingLine {
    const char* name;
    const char* line;
    // Accepted with an empty entry means a line to pass over, such as "total 24"; false means a
    // line the parser cannot read. The two differ for chooseNewest(), which fails on the second
    // kind.
    bool accepted;
    const char* entry;
    // Months are given as the parser passes them to makeTime(): counted from 0 in Unix lines,
    // where Mar is 2, but taken as written in DOS lines, where 01 is 1.
    int year, month, day, hour, minute;
};

class FtpParseLine : public ::testing::TestWithParam<ListingLine> { };

TEST_P(FtpParseLine, GivesNameAndKey)
{
    const ListingLine& row = GetParam();
    FtpParse parser;
    // Key and name start with values no row expects, so a parse() that left either one unset would
    // fail, on rejected lines too.
    FtpParse::TimeKey key = 12345;
    GfString name = "stale";
    EXPECT_EQ(parser.parse(row.line, key, name), row.accepted);
    EXPECT_EQ(std::string(name), row.entry);
    // Skipped lines have zeros in all time fields, which makeTime() turns into the lowest key as
    // well, so neither kind can outrank a real entry.
    const FtpParse::TimeKey expected
        = row.accepted ? FtpParse::makeTime(row.year, row.month, row.day, row.hour, row.minute) : FtpParse::lowestKey();
    EXPECT_EQ(key, expected);
}

INSTANTIATE_TEST_SUITE_P(Lines, FtpParseLine,
    ::testing::Values(ListingLine { "UnixWithTimeRanksAsYear2100", "-rw-r--r-- 1 ftp ftp 5120 Mar 03 14:07 cam1.jpg",
                          true, "cam1.jpg", 2100, 2, 3, 14, 7 },
        ListingLine {
            "UnixWithYear", "-rw-r--r-- 1 ftp ftp 5120 Mar 03  2019 old.jpg", true, "old.jpg", 2019, 2, 3, 0, 0 },
        ListingLine { "DirectoryIsACandidate", "drwxr-xr-x 2 ftp ftp 4096 Jan 10 09:00 archive", true, "archive", 2100,
            0, 10, 9, 0 },
        ListingLine { "LinkKeepsArrowAndTarget", "lrwxrwxrwx 1 ftp ftp 7 Jan 10 09:00 now.jpg -> cam1.jpg", true,
            "now.jpg -> cam1.jpg", 2100, 0, 10, 9, 0 },
        ListingLine { "NameWithBlanks", "-rw-r--r-- 1 ftp ftp 1 Dec 31 23:59 front door.jpg", true, "front door.jpg",
            2100, 11, 31, 23, 59 },
        ListingLine { "OwnerCalledMarkIsNoMonth", "-rw-r--r-- 1 Mark staff 99 Oct 05 08:15 a.jpg", true, "a.jpg", 2100,
            9, 5, 8, 15 },
        ListingLine { "TotalLineIsNoEntry", "total 24", true, "", 0, 0, 0, 0, 0 },
        ListingLine { "EmptyLineIsNoEntry", "", true, "", 0, 0, 0, 0, 0 },
        ListingLine {
            "UnixWithoutMonthIsRejected", "-rw-r--r-- 1 ftp ftp 5120 Foo 03 14:07 x.jpg", false, "", 0, 0, 0, 0, 0 },
        ListingLine { "UnixWithoutNameIsRejected", "-rw-r--r-- 1 ftp ftp 5120 Mar 03 14:07", false, "", 0, 0, 0, 0, 0 },
        ListingLine { "DosDirectory", "01-15-19  10:30AM  <DIR>  images", true, "images", 2019, 1, 15, 10, 30 },
        ListingLine { "DosAfternoon", "01-15-19  10:30PM  2048 pic.jpg", true, "pic.jpg", 2019, 1, 15, 22, 30 },
        ListingLine {
            "DosMidnightIsHourZero", "01-15-19  12:05AM  2048 night.jpg", true, "night.jpg", 2019, 1, 15, 0, 5 },
        ListingLine { "DosNoonIsHourTwelve", "01-15-19  12:05PM  2048 noon.jpg", true, "noon.jpg", 2019, 1, 15, 12, 5 },
        ListingLine { "DosLastCenturyYear", "07-04-98  09:00AM  10 old.jpg", true, "old.jpg", 1998, 7, 4, 9, 0 },
        ListingLine { "DosFourDigitYear", "07-04-2019  09:00AM  10 y.jpg", true, "y.jpg", 2019, 7, 4, 9, 0 },
        ListingLine { "Dos24HourClockIsRejected", "01-15-19  22:30  2048 pic.jpg", false, "", 0, 0, 0, 0, 0 },
        ListingLine { "DosWithoutNameIsRejected", "01-15-19  10:30AM  <DIR>", false, "", 0, 0, 0, 0, 0 }),
    [](const ::testing::TestParamInfo<ListingLine>& info) { return std::string(info.param.name); });

TEST(FtpParse, KeysOrderChronologically)
{
    // The larger unit must outweigh all smaller ones: the last minute of December 2019 stays below
    // the first of January 2020.
    EXPECT_LT(FtpParse::makeTime(2019, 11, 31, 23, 59), FtpParse::makeTime(2020, 0, 1, 0, 0));
    // One minute is the smallest step that must still make a difference.
    EXPECT_LT(FtpParse::makeTime(2020, 1, 1, 0, 0), FtpParse::makeTime(2020, 1, 1, 0, 1));
    // A line that states its year must rank below any line that shows a time, even one on the
    // first of January.
    EXPECT_LT(FtpParse::makeTime(2019, 2, 3, 0, 0), FtpParse::makeTime(FtpParse::c_timeYear, 0, 1, 0, 0));
    // Years before 1970 are raised to 1970, so they cannot produce a key below the range.
    EXPECT_EQ(FtpParse::makeTime(1900, 5, 5, 5, 5), FtpParse::makeTime(1970, 5, 5, 5, 5));
    EXPECT_EQ(FtpParse::makeTime(0, 0, 0, 0, 0), FtpParse::lowestKey());
}

// Copies the characters without a terminating NUL, as a listing arrives from the network; the
// parser must go by the size.
std::vector<uint8_t> bytes(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

struct Listing {
    const char* name;
    const char* text;
    bool chosen;
    const char* entry;
};

class FtpChooseNewest : public ::testing::TestWithParam<Listing> { };

TEST_P(FtpChooseNewest, PicksTheNewestEntry)
{
    // Starts as the pattern that was asked for. Failing rows expect "pattern" again: the name may
    // be replaced only when an entry was chosen.
    GfString name = "pattern";
    EXPECT_EQ(FtpProto::chooseNewest(bytes(GetParam().text), name), GetParam().chosen);
    EXPECT_EQ(std::string(name), GetParam().entry);
}

// In the first row b.jpg at 14:09 beats a.jpg at 14:07, and both beat c.jpg, which shows 2019. On
// a tie names compare character by character: "cam1.jpg" precedes "cam10.jpg" because '.' sorts
// before '0', and "cam.jpg" precedes "cam.jpg.1" as its beginning. One unreadable line, or a last
// line without its line end, fails the whole listing even when a good entry came before it.
INSTANTIATE_TEST_SUITE_P(Listings, FtpChooseNewest,
    ::testing::Values(Listing { "NewestByTime",
                          "total 3\r\n-rw-r--r-- 1 ftp ftp 1 Mar 03 14:07 a.jpg\r\n"
                          "-rw-r--r-- 1 ftp ftp 1 Mar 03 14:09 b.jpg\r\n-rw-r--r-- 1 ftp ftp 1 Mar 03  2019 c.jpg\r\n",
                          true, "b.jpg" },
        Listing { "SameMinuteTakesTheNameThatSortsFirst",
            "-rw-r--r-- 1 ftp ftp 1 Mar 03 14:07 cam2.jpg\n-rw-r--r-- 1 ftp ftp 1 Mar 03 14:07 cam10.jpg\n"
            "-rw-r--r-- 1 ftp ftp 1 Mar 03 14:07 cam1.jpg\n",
            true, "cam1.jpg" },
        Listing { "ShorterNameFirstWhenItIsTheStart",
            "-rw-r--r-- 1 ftp ftp 1 Mar 03 14:07 cam.jpg.1\n-rw-r--r-- 1 ftp ftp 1 Mar 03 14:07 cam.jpg\n", true,
            "cam.jpg" },
        Listing { "LastLineWithoutLineEndFails", "-rw-r--r-- 1 ftp ftp 1 Mar 03 14:07 a.jpg", false, "pattern" },
        Listing { "RejectedLineFails", "-rw-r--r-- 1 ftp ftp 1 Mar 03 14:07 a.jpg\n01-15-19  22:30  1 b.jpg\n", false,
            "pattern" },
        Listing { "OnlyTotalLineFails", "total 0\n", false, "pattern" },
        Listing { "EmptyListingFails", "", false, "pattern" }),
    [](const ::testing::TestParamInfo<Listing>& info) { return std::string(info.param.name); });

TEST(FtpChooseNewest, NulByteFails)
{
    std::vector<uint8_t> listing = bytes("-rw-r--r-- 1 ftp ftp 1 Mar 03 14:07 a.jpg\n");
    // Puts the NUL after "-rw-r" in a line that would otherwise be chosen, so the byte alone
    // causes the failure.
    listing.insert(listing.begin() + 5, 0);
    GfString name = "p";
    EXPECT_FALSE(FtpProto::chooseNewest(listing, name));
}

struct PassiveReply {
    const char* name;
    const char* reply;
    bool ok;
    const char* host;
    int port;
};

class FtpPassive : public ::testing::TestWithParam<PassiveReply> { };

TEST_P(FtpPassive, GivesAddressAndPort)
{
    GfString host;
    int port = -1;
    EXPECT_EQ(FtpProto::parsePassive(GetParam().reply, host, port), GetParam().ok);
    // Host and port count only on success; what a refused reply leaves in them is not laid down
    // here.
    if (GetParam().ok) {
        EXPECT_EQ(std::string(host), GetParam().host);
        EXPECT_EQ(port, GetParam().port);
    }
}

// The last two numbers are the high and low byte of the port: 19 * 256 + 137 = 5001 and 200 * 256
// + 10 = 51210. Each number must lie within 0 to 255, both parentheses must be there, and port 0
// is refused because nothing can be reached on it.
INSTANTIATE_TEST_SUITE_P(Replies, FtpPassive,
    ::testing::Values(
        PassiveReply { "Ordinary", "227 Entering Passive Mode (10,0,0,7,19,137).", true, "10.0.0.7", 5001 },
        PassiveReply { "Loopback", "227 Entering Passive Mode (127,0,0,1,200,10)", true, "127.0.0.1", 51210 },
        PassiveReply { "NoParenthesis", "227 Entering Passive Mode 127,0,0,1,200,10", false, "", 0 },
        PassiveReply { "TooFewNumbers", "227 (127,0,0,1,200)", false, "", 0 },
        PassiveReply { "NumberAbove255", "227 (127,0,0,1,300,10)", false, "", 0 },
        PassiveReply { "NegativeNumber", "227 (127,0,0,-1,20,10)", false, "", 0 },
        PassiveReply { "Unclosed", "227 (127,0,0,1,20,10", false, "", 0 },
        PassiveReply { "PortZero", "227 (127,0,0,1,0,0)", false, "", 0 }),
    [](const ::testing::TestParamInfo<PassiveReply>& info) { return std::string(info.param.name); });

} // namespace
