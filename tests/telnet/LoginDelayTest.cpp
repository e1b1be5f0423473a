// The waits that wrong passcodes earn an address, on a clock the test moves.
#include "telnet/TelnetLoginDelay.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr uint32_t c_guesser = 0x0A000005;
constexpr uint32_t c_other = 0x0A000006;

TEST(LoginDelay, TheThirdWrongTryWaitsASecondAndEachFurtherOneTwiceAsLongUpTo30s)
{
    const std::vector<uint64_t> expected { 0, 0, 1000, 2000, 4000, 8000, 16000, 30000, 30000, 30000 };
    std::vector<uint64_t> earned;
    TelnetLoginDelay delay;
    uint64_t now = 1000;
    for (size_t i = 0; i < expected.size(); ++i) {
        earned.push_back(delay.failed(c_guesser, now));
        EXPECT_EQ(delay.remainingMs(c_guesser, now), earned.back());
        // The next try comes once the wait is over.
        now += earned.back();
        EXPECT_EQ(delay.remainingMs(c_guesser, now), 0u);
    }
    EXPECT_EQ(earned, expected);
    EXPECT_EQ(TelnetLoginDelay::delayAfter(1000), 30000u);
}

TEST(LoginDelay, WaitsArePerAddressAndShrinkWithTheClock)
{
    TelnetLoginDelay delay;
    for (int i = 0; i < 3; ++i)
        delay.failed(c_guesser, 5000);
    EXPECT_EQ(delay.remainingMs(c_guesser, 5000), 1000u);
    EXPECT_EQ(delay.remainingMs(c_guesser, 5400), 600u);
    EXPECT_EQ(delay.remainingMs(c_other, 5000), 0u);
    EXPECT_EQ(delay.failed(c_other, 5000), 0u);
}

TEST(LoginDelay, TheRightPasscodeOrALongQuietForgivesTheAddress)
{
    TelnetLoginDelay delay;
    for (int i = 0; i < 4; ++i)
        delay.failed(c_guesser, 0);
    delay.succeeded(c_guesser);
    EXPECT_EQ(delay.remainingMs(c_guesser, 0), 0u);
    EXPECT_EQ(delay.failed(c_guesser, 0), 0u);

    for (int i = 0; i < 3; ++i)
        delay.failed(c_guesser, 100);
    EXPECT_EQ(delay.failures(c_guesser), 4);
    // Another address's try after the quiet time clears the old record.
    delay.failed(c_other, 100 + TelnetLoginDelay::c_forgetMs);
    EXPECT_EQ(delay.failures(c_guesser), 0);
    EXPECT_EQ(delay.failed(c_guesser, 100 + TelnetLoginDelay::c_forgetMs), 0u);
}

TEST(LoginDelay, ManyAddressesKeepABoundedTable)
{
    TelnetLoginDelay delay;
    for (uint32_t a = 1; a <= TelnetLoginDelay::c_maxAddresses + 10; ++a)
        for (int i = 0; i < 3; ++i)
            delay.failed(a, a);
    // The quietest made room; the latest are kept.
    EXPECT_EQ(delay.failures(1), 0);
    EXPECT_EQ(delay.failures(TelnetLoginDelay::c_maxAddresses + 10), 3);
}

} // namespace
