// The stamp writes what strftime and snprintf write for the same local time,
// whether its second is new to the thread or kept from the stamp before.
#include "kv/kvTimeStamp.h"

#include "support/KvTestUtil.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace {

// "%02d/%02d %02d:%02d:%02d.%02ld" by the library, cut as snprintf cuts.
std::string expected(const timeval& time, size_t size)
{
    tm t {};
    localtime_r(&time.tv_sec, &t);
    char second[32];
    std::strftime(second, sizeof second, "%m/%d %H:%M:%S", &t);
    std::string full(64, '\0');
    full.resize(static_cast<size_t>(
        std::snprintf(full.data(), full.size(), "%s.%02ld", second, static_cast<long>(time.tv_usec / 10000))));
    return full.substr(0, size > 0 ? size - 1 : 0);
}

void expectStamp(const timeval& time, size_t size)
{
    std::vector<char> buffer(size + 1, '#');
    const int n = kvTimeStampOf(time, buffer.data(), size);
    const std::string want = expected(time, size);
    EXPECT_EQ(n, static_cast<int>(want.size())) << "size " << size;
    if (size == 0) {
        EXPECT_EQ(buffer[0], '#');
        return;
    }
    EXPECT_EQ(std::string(buffer.data()), want) << "size " << size;
    EXPECT_EQ(buffer[size], '#') << "wrote past size " << size;
}

struct StampRow {
    const char* name;
    time_t second;
    long microseconds;
};

class KvTimeStampRows : public ::testing::TestWithParam<StampRow> { };

TEST_P(KvTimeStampRows, MatchesTheLibraryWholeAndCut)
{
    const timeval time { GetParam().second, GetParam().microseconds };
    for (size_t size : { 0, 1, 2, 6, 15, 16, 17, 18, 64 })
        expectStamp(time, size);
}

INSTANTIATE_TEST_SUITE_P(Rows, KvTimeStampRows,
    ::testing::Values(StampRow { "Epoch", 0, 0 }, StampRow { "LastHundredthOfASecond", 1798396799, 999999 },
        StampRow { "JustBelowTheFirstHundredth", 1798396800, 9999 }, StampRow { "FirstHundredth", 1798396800, 10000 },
        StampRow { "NewYearsEveUtc", 1830297599, 995000 }, StampRow { "NewYearUtc", 1830297600, 0 },
        StampRow { "LeapDay", 1835438400, 500000 }, StampRow { "SummerMiddayUtc", 1815998400, 123456 }),
    RowName());

// One thread's stamps in a row: the same second again, an earlier one, a
// much later one, and back; each must be its own time, not the kept one's.
TEST(KvTimeStamp, KeptSecondNeverAnswersForAnother)
{
    const timeval times[] = { { 1798396800, 0 }, { 1798396800, 990000 }, { 1798396800, 120000 }, { 1798396799, 990000 },
        { 1798396801, 0 }, { 1798396800 + 86400 * 40, 450000 }, { 1798396800, 0 }, { 1798396800 + 3600, 0 },
        { 1798396800 + 60, 0 } };
    for (const timeval& t : times)
        expectStamp(t, 64);
}

TEST(KvTimeStamp, NowHasTheStampsShape)
{
    char buffer[32];
    ASSERT_EQ(kvTimeStamp(buffer, sizeof buffer), 17);
    int fields[6] {};
    EXPECT_EQ(std::sscanf(buffer, "%2d/%2d %2d:%2d:%2d.%2d", &fields[0], &fields[1], &fields[2], &fields[3], &fields[4],
                  &fields[5]),
        6)
        << buffer;
    EXPECT_GE(fields[0], 1);
    EXPECT_LE(fields[0], 12);
    EXPECT_EQ(kvTimeStamp(nullptr, 10), 0);
}

} // namespace
