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

TEST(LoginDelay, AddressesPastAFullTableShareOneWait)
{
    TelnetLoginDelay delay;
    constexpr uint32_t c_kept = TelnetLoginDelay::c_maxAddresses;
    for (uint32_t a = 1; a <= c_kept + 10; ++a)
        for (int i = 0; i < 3; ++i)
            delay.failed(a, a);
    // The table's own records stay; the ten past it count together.
    EXPECT_EQ(delay.failures(1), 3);
    EXPECT_EQ(delay.failures(c_kept), 3);
    EXPECT_EQ(delay.failures(c_kept + 10), 30);
    EXPECT_GT(delay.remainingMs(c_kept + 11, c_kept + 10), 0u);
}

// A guesser rotating over one address more than the table holds, trying
// each as soon as its address may: after three rounds every address waits,
// and in ten minutes it makes a few tries an address, not one a millisecond.
TEST(LoginDelay, AGuesserRotatingOverMoreAddressesThanTheTableHoldsWaits)
{
    TelnetLoginDelay delay;
    constexpr uint32_t c_first = 0x0A010000;
    constexpr uint32_t c_addresses = TelnetLoginDelay::c_maxAddresses + 1;
    uint64_t now = 0;
    auto guess = [&](uint32_t a) {
        // The session holds the try back until the address's wait is over.
        now += delay.remainingMs(c_first + a, now);
        delay.failed(c_first + a, now);
        ++now;
    };
    for (int round = 0; round < 3; ++round)
        for (uint32_t a = 0; a < c_addresses; ++a)
            guess(a);
    for (uint32_t a = 0; a < c_addresses; ++a)
        EXPECT_GT(delay.remainingMs(c_first + a, now), 0u) << a;

    int tries = 0;
    for (uint32_t a = 0; now < 10 * 60 * 1000; a = (a + 1) % c_addresses, ++tries)
        guess(a);
    EXPECT_LT(tries, (int)c_addresses * 40);
}

} // namespace
