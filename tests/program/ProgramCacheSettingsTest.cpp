// The image caches follow the panel's local settings: the flash-cache switch
// and the flash budget are LocalInfo's, read at every question.
#include "program/ProgramCacheSettings.h"

#include "graphics/GfCacheRam.h"
#include "graphics/GfImage.h"
#include "graphics/GfImageFactory.h"
#include "settings/LocalInfo.h"
#include "support/TempSysRoot.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Checks that the image caches take their flash switch and flash budget from a LocalInfo for as
// long as a ProgramCacheSettings on it exists. The first test follows values both ways between the
// two, and the second watches a RAM cache start to evict into its flash backup once the switch is
// turned on.
class ProgramCacheSettingsTest : public SysRootTest {
protected:
    static GfImage* image()
    {
        GfImage* image = GfImage::getFactory()->create(16, 16, 32, true, GfString("img"), 0, 0, 0, 0);
        image->fill(0xFF102030);
        return image;
    }

    LocalInfo m_local;
};

TEST_F(ProgramCacheSettingsTest, WhileItLivesTheCachesAskTheLocalSettings)
{
    {
        ProgramCacheSettings settings(m_local);
        m_local.setNvCacheEnable(1);
        m_local.setNvCacheSize(24);
        EXPECT_TRUE(GfCacheSettings::get()->isNvCacheEnabled());
        EXPECT_EQ(GfCacheSettings::get()->getNvCacheSize(), 24u);
        // A flash budget cut to the file system's limit is stored back.
        GfCacheSettings::get()->setNvCacheSize(8);
        EXPECT_EQ(m_local.get(&LocalRecord::nvCacheSize), 8u);
    }
    // The settings object ended with the block above, so the answers fall back to off and 0
    // although m_local still holds 1 and 8.
    EXPECT_FALSE(GfCacheSettings::get()->isNvCacheEnabled());
    EXPECT_EQ(GfCacheSettings::get()->getNvCacheSize(), 0u);
}

TEST_F(ProgramCacheSettingsTest, TurningTheSwitchOnSendsTheNextEvictionToFlash)
{
    ProgramCacheSettings settings(m_local);
    GfCacheBudget budget;
    budget.setMax(1 << 20);
    // Measured on a throwaway image, so the limit below follows the real cost of an entry.
    const uint32_t bytes = std::unique_ptr<GfImage>(image())->getCacheSize();
    // Room for two images but not three: the third insert pushes out key 1.
    GfCacheRam<GfImage> ram(2 * bytes + 10, GfString("Regular Image"), &budget, true, GfString("/opt/qel/cache/"));
    for (int32_t key = 1; key <= 3; ++key) {
        GfImage* next = image();
        ASSERT_TRUE(ram.insert(key, next, next->getCacheSize()));
    }
    EXPECT_EQ(ram.getBackup()->getItemCount(), 0); // off: key 1 was deleted
    m_local.setNvCacheEnable(1);
    GfImage* fourth = image();
    // Keys 2 and 3 fill the cache, so this insert evicts 2, the older one. With the switch now on
    // it goes to a file named after its key.
    ASSERT_TRUE(ram.insert(4, fourth, fourth->getCacheSize()));
    EXPECT_EQ(ram.getBackup()->getItemCount(), 1);
    EXPECT_TRUE(sysroot.exists("/opt/qel/cache/2"));
    // Key 2 has left the RAM cache, so the pixel checked below has been through the file.
    GfImage* back = ram.find(2);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->pixel(3, 3), 0xFF102030u);
}

} // namespace
