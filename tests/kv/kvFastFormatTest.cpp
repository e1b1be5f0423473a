// The log formatter writes exactly what vsnprintf writes, whether it formats
// the line itself or hands it on, and cuts and counts the same way.
#include "kv/kvFastFormat.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

struct Pair {
    std::string ours;
    int oursLength;
    std::string libc;
    int libcLength;
};

Pair both(size_t size, const char* format, ...)
{
    std::string a(size + 1, '#'), b(size + 1, '#');
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    const int n = kvFormat(a.data(), size, format, args);
    const int m = std::vsnprintf(b.data(), size, format, copy);
    va_end(copy);
    va_end(args);
    return { a, n, b, m };
}

#define EXPECT_SAME(pair)                                                                                              \
    do {                                                                                                               \
        const Pair p = (pair);                                                                                         \
        EXPECT_EQ(p.ours, p.libc);                                                                                     \
        EXPECT_EQ(p.oursLength, p.libcLength);                                                                         \
    } while (0)

TEST(KvFormat, TheConversionsItWritesItselfMatchTheLibrary)
{
    EXPECT_SAME(both(128, "button %d pressed on page %s", 42, "main"));
    EXPECT_SAME(both(128, "%d %i %d", INT_MIN, INT_MAX, 0));
    EXPECT_SAME(both(128, "%u %x %X", UINT_MAX, 0xdeadbeefu, 0xabcdefu));
    EXPECT_SAME(both(128, "%ld %lu %lx", LONG_MIN, ULONG_MAX, 0x123456789abcUL));
    EXPECT_SAME(both(128, "%lld %llu %llX", LLONG_MIN, ULLONG_MAX, 0xfedcba9876543210ULL));
    EXPECT_SAME(both(128, "%zu %zd %zx", SIZE_MAX, static_cast<ssize_t>(-5), size_t { 255 }));
    EXPECT_SAME(both(128, "%c%c%% 100%% %s", 'o', 'k', static_cast<const char*>(nullptr)));
    EXPECT_SAME(both(128, "no conversions at all"));
    EXPECT_SAME(both(128, ""));
    EXPECT_SAME(both(128, "ends in a percent %"));
}

TEST(KvFormat, OtherConversionsGoToTheLibrary)
{
    EXPECT_SAME(both(128, "%5d|%-4s|%05.1f|%p|%.3s", 7, "ab", 3.14159, static_cast<void*>(nullptr), "abcdef"));
    EXPECT_SAME(both(128, "%hd %hhu %#x %+d %ls", 70000, 300, 255, 5, L"wide"));
    EXPECT_SAME(both(128, "%s then %g", "text", 1e300));
}

TEST(KvFormat, ALongTextIsCutAndStillCounted)
{
    const std::string word(40, 'w');
    EXPECT_SAME(both(16, "%s and %d", word.c_str(), 123456));
    EXPECT_SAME(both(1, "%s", "x"));
    EXPECT_SAME(both(10, "0123456789%d", 5));
    const Pair none = both(0, "%s", "untouched");
    EXPECT_EQ(none.ours, "#");
    EXPECT_EQ(none.oursLength, 9);
}

} // namespace
