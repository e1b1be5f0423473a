/*
 * Tests the cache page against a fake cache control that serves figures from fields and collects
 * sizes and purges in vectors. The range test checks the size arithmetic alone, and the page tests
 * press or repeat keys and compare the settings, the recorded commands and what reached the
 * caches. A changed size is applied in two stages: stepping alters the setting, and the cache gets
 * it when the setup pages are left.
 */
#include "setup/SetupCache.h"

#include "setup/ImageCacheControl.h"
#include "setup/PageFixture.h"

#include <gtest/gtest.h>

namespace {

class FakeCaches : public ImageCacheControl {
public:
    uint32_t flashLimit() override { return limitMb * SetupCache::c_megaByte; }
    void setNvCacheSize(uint32_t bytes) override { sizes.push_back(bytes); }
    void purge(int mask) override { purges.push_back(mask); }
    bool flashFigures(Figures& out) override
    {
        // Filled even when the result is false, so a page that ignored the result would show these
        // figures. The test without a RAM cache depends on that.
        out = flash;
        return hasFlash;
    }
    bool ramFigures(Figures& out) override
    {
        out = ram;
        return hasRam;
    }

    uint32_t limitMb = 97;
    std::vector<uint32_t> sizes;
    std::vector<int> purges;
    bool hasFlash = true;
    bool hasRam = true;
    // Chosen to show that kilobytes are rounded down: 2048 * 1024 + 1023 bytes appear as 2048 kB,
    // and the 1536 bytes below as 1 kB.
    Figures flash { 2048 * 1024 + 1023, 0, 12, 75 };
    Figures ram { 1536, 8 * 1024 * 1024, 3, 40 };
};

struct RangeRow {
    const char* name;
    uint32_t limitMb;
    uint32_t step;
    uint32_t max;
};

class SetupCacheRange : public ::testing::TestWithParam<RangeRow> { };

TEST_P(SetupCacheRange, TheSizeKeysFollowTheFlashLimit)
{
    // No row expects 99, so a result that sizeRange() fails to write is caught, also in the row
    // that expects zeros.
    uint32_t step = 99;
    uint32_t max = 99;
    SetupCache::sizeRange(GetParam().limitMb, step, max);
    EXPECT_EQ(step, GetParam().step);
    EXPECT_EQ(max, GetParam().max);
}

// The rows sit on both sides of a change of step: 99 gives 5 and 100 gives 10, 249 gives 10 and
// 250 gives 20. The maximum is the largest multiple of the step below the limit, so 97 gives 95,
// but 100 gives 90 because the limit itself is left out.
INSTANTIATE_TEST_SUITE_P(Steps, SetupCacheRange,
    ::testing::Values(RangeRow { "NineMbOffersNothing", 9, 0, 0 }, RangeRow { "TenMb", 10, 5, 5 },
        RangeRow { "NinetySevenMb", 97, 5, 95 }, RangeRow { "NinetyNineMb", 99, 5, 95 },
        RangeRow { "HundredMb", 100, 10, 90 }, RangeRow { "TwoHundredFortyNineMb", 249, 10, 240 },
        RangeRow { "TwoHundredFiftyMb", 250, 20, 240 }, RangeRow { "FiveHundredMb", 500, 50, 450 },
        RangeRow { "ThousandMb", 1000, 100, 900 }, RangeRow { "TwoThousandOneHundredMb", 2100, 200, 2000 }),
    [](const ::testing::TestParamInfo<RangeRow>& row) { return std::string(row.param.name); });

class SetupCachePage : public PageFixture {
protected:
    void make()
    {
        page = std::make_unique<SetupCache>(*setup, settings, caches);
        page->realize();
        // Realising already sends texts and applies the stored size, so both lists are emptied to
        // leave only what the test causes.
        record.clear();
        caches.sizes.clear();
    }
    FakeCaches caches;
    std::unique_ptr<SetupCache> page;
};

TEST_F(SetupCachePage, RealiseAppliesTheStoredSizeAndShowsTheFigures)
{
    settings.setNvCacheSize(20);
    settings.setNvCacheEnable(1);
    // Built here and not through make(), which would throw away the very lines and sizes this test
    // checks.
    page = std::make_unique<SetupCache>(*setup, settings, caches);
    page->realize();
    EXPECT_EQ(caches.sizes, (std::vector<uint32_t> { 20u * SetupCache::c_megaByte }));
    EXPECT_EQ(page->sizeStepMb(), 5u);
    EXPECT_EQ(page->maxSizeMb(), 95u);
    EXPECT_TRUE(has("cmd ^TXT-900,0,20 MB"));
    EXPECT_TRUE(has("cmd ^TXT-910,0,NEVER"));
    EXPECT_TRUE(has("ch 901=1"));
    EXPECT_TRUE(has("cmd ^TXT-901,0,2048 kB"));
    EXPECT_TRUE(has("cmd ^TXT-902,0,75 %"));
    EXPECT_TRUE(has("cmd ^TXT-903,0,12"));
    EXPECT_TRUE(has("cmd ^TXT-905,0,8192 kB"));
    EXPECT_TRUE(has("cmd ^TXT-906,0,1 kB"));
    EXPECT_TRUE(has("cmd ^TXT-907,0,40 %"));
    EXPECT_TRUE(has("cmd ^TXT-908,0,3"));
    EXPECT_TRUE(has("cmd ^TXT-904,0,95 MB Max"));
}

TEST_F(SetupCachePage, WithoutARamCacheTheFiguresAreClearedAndTheMaximumStillShown)
{
    caches.hasRam = false;
    make();
    page->updateCache(0);
    // The empty text after the last comma clears the field, so old figures do not stay on the
    // screen.
    for (const char* field : { "905", "906", "907", "908" })
        EXPECT_TRUE(has(std::string("cmd ^TXT-") + field + ",0,")) << field;
    EXPECT_TRUE(has("cmd ^TXT-904,0,95 MB Max"));
}

TEST_F(SetupCachePage, AnEnabledCacheOfSizeZeroIsSwitchedOff)
{
    settings.setNvCacheEnable(1);
    make();
    page->updateCache(901);
    EXPECT_EQ(settings.get(&LocalRecord::nvCacheEnable), 0);
    EXPECT_TRUE(has("ch 901=0"));
}

TEST_F(SetupCachePage, SizeStepsRoundToTheStepAndWaitForLeavingTheSetupPages)
{
    make();
    // Set after make(), so the page meets 37 when the key repeats. With a step of 5 it goes up to
    // 40 and down to 35, the next multiples, and not to 42 or 32.
    settings.setNvCacheSize(37);
    page->checkRepeatKey(902);
    EXPECT_EQ(settings.get(&LocalRecord::nvCacheSize), 40u);
    settings.setNvCacheSize(37);
    page->checkRepeatKey(903);
    EXPECT_EQ(settings.get(&LocalRecord::nvCacheSize), 35u);
    EXPECT_TRUE(caches.sizes.empty());
    // Leaving applies the size once. The second leave key finds nothing waiting, so the count
    // stays at 1.
    press(*page, 1071);
    EXPECT_EQ(caches.sizes, (std::vector<uint32_t> { 35u * SetupCache::c_megaByte }));
    press(*page, 71);
    EXPECT_EQ(caches.sizes.size(), 1u);
}

TEST_F(SetupCachePage, LeavingWithoutSizeStepsAppliesNothing)
{
    make();
    press(*page, 71);
    press(*page, 1071);
    EXPECT_TRUE(caches.sizes.empty());
}

TEST_F(SetupCachePage, SteppingDownToZeroPurgesTheFlashCacheAndSwitchesItOff)
{
    make();
    // One step of 5 reaches 0, which purges the flash cache and switches it off. Another step down
    // must neither wrap the unsigned size nor purge again.
    settings.setNvCacheSize(5);
    settings.setNvCacheEnable(1);
    page->checkRepeatKey(903);
    EXPECT_EQ(settings.get(&LocalRecord::nvCacheSize), 0u);
    EXPECT_EQ(caches.purges, (std::vector<int> { ImageCacheControl::c_purgeFlash }));
    EXPECT_EQ(settings.get(&LocalRecord::nvCacheEnable), 0);
    caches.purges.clear();
    page->checkRepeatKey(903);
    EXPECT_EQ(settings.get(&LocalRecord::nvCacheSize), 0u);
    EXPECT_TRUE(caches.purges.empty());
}

TEST_F(SetupCachePage, TooLittleFlashLeavesTheSizeAsItIs)
{
    // Below 10 MB both step and maximum are 0. The stored 3 is then neither rounded nor cut, and
    // leaving applies nothing.
    caches.limitMb = 9;
    make();
    settings.setNvCacheSize(3);
    page->checkRepeatKey(902);
    page->checkRepeatKey(903);
    EXPECT_EQ(settings.get(&LocalRecord::nvCacheSize), 3u);
    press(*page, 71);
    EXPECT_TRUE(caches.sizes.empty());
}

TEST_F(SetupCachePage, AnExpiryOutOfRangeIsShownAndStoredAsFiveDays)
{
    settings.setCacheExpire(7);
    make();
    page->updateCache(910);
    EXPECT_EQ(settings.get(&LocalRecord::cacheExpire), 5);
    EXPECT_TRUE(has("cmd ^TXT-910,0,5 Days"));
    // Up from 5 days stays at 5, and down goes straight to 2, so the key moves through fixed
    // choices and not day by day.
    page->checkRepeatKey(910);
    EXPECT_EQ(settings.get(&LocalRecord::cacheExpire), 5);
    page->checkRepeatKey(911);
    EXPECT_TRUE(has("cmd ^TXT-910,0,2 Days"));
}

TEST_F(SetupCachePage, TheToggleAndPurgeKeys)
{
    settings.setNvCacheSize(10);
    make();
    // Switching on leaves the cache contents alone, switching off purges flash. Key 904 purges
    // both caches in one call with the masks combined.
    press(*page, 901);
    EXPECT_EQ(settings.get(&LocalRecord::nvCacheEnable), 1);
    EXPECT_TRUE(caches.purges.empty());
    press(*page, 901);
    EXPECT_EQ(settings.get(&LocalRecord::nvCacheEnable), 0);
    EXPECT_EQ(caches.purges, (std::vector<int> { ImageCacheControl::c_purgeFlash }));
    press(*page, 904);
    EXPECT_EQ(caches.purges.back(), ImageCacheControl::c_purgeFlash | ImageCacheControl::c_purgeRam);
}

TEST_F(SetupCachePage, HeldKeysRepeatAndFollowTheirState)
{
    make();
    page->checkChannelInput(0, 902, 1, nullptr);
    // The pressed key is held in setup as the key code and must return to 0 on release, or it
    // would still count as held.
    EXPECT_EQ(setup->keyCode(), 902u);
    page->checkChannelInput(0, 902, 0, nullptr);
    EXPECT_EQ(setup->keyCode(), 0u);
    EXPECT_TRUE(has("ch 902=1"));
    EXPECT_TRUE(has("ch 902=0"));
}

} // namespace
