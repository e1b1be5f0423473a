// The two-level image store: RAM evictions move flash-eligible images to
// files, look-ups bring them back, and the shared flash budget bounds both
// flash levels.
#include "graphics/GfCacheRam.h"

#include "ImagesTestSupport.h"
#include "graphics/GfImage.h"
#include "graphics/GfImageFactory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace {

constexpr int c_side = 16;
constexpr uint32_t c_pixelBytes = c_side * c_side * 4;

// Puts a two-level cache on top of ImagesTest, with RAM for two images, so that the third insert
// evicts the least recently used one. The flash budget of 1 MiB is far more than most tests need;
// those about its limits lower it.
class ImagesTwoLevelTest : public ImagesTest {
protected:
    void SetUp() override
    {
        ImagesTest::SetUp();
        m_budget.setMax(1 << 20);
        // The 10 spare bytes let two images fit below the limit while a third cannot.
        m_ram = std::make_unique<GfCacheRam<GfImage>>(
            2 * imageBytes() + 10, GfString("Regular Image"), &m_budget, true, GfString("/opt/qel/cache/"));
    }
    void TearDown() override
    {
        // The cache deletes its flash files when it is destroyed, so it goes before the base
        // fixture is torn down.
        m_ram.reset();
        ImagesTest::TearDown();
    }
    // RAM is charged for the object and its pixels, whereas flash is charged only for the 16 * 16
    // * 4 = 1024 pixel bytes.
    static uint32_t imageBytes() { return sizeof(GfImage) + c_pixelBytes; }
    static GfImage* image(GfRgb colour, bool eligible = true)
    {
        GfImage* image = GfImage::getFactory()->create(c_side, c_side, 32, eligible, GfString("img"), 0, 0, 0, 0);
        image->fill(colour);
        return image;
    }
    bool put(int32_t key, GfImage* image) { return m_ram->insert(key, image, image->getCacheSize()); }
    // A flash file is named by its key alone, so two caches on the same directory need different
    // keys.
    bool onFlash(int32_t key) const { return std::filesystem::exists(cacheDir() + "/" + std::to_string(key)); }

    GfCacheBudget m_budget;
    std::unique_ptr<GfCacheRam<GfImage>> m_ram;
};

TEST_F(ImagesTwoLevelTest, AnEvictedEligibleImageMovesToFlashAndComesBackOnLookUp)
{
    GfImage* first = image(0xFF112230);
    ASSERT_TRUE(put(1, first));
    ASSERT_TRUE(put(2, image(0xFF445560)));
    ASSERT_TRUE(put(3, image(0xFF778890)));

    GfCacheNv<GfImage>* nv = m_ram->getBackup();
    ASSERT_NE(nv, nullptr);
    EXPECT_EQ(m_ram->getItemCount(), 2);
    EXPECT_EQ(nv->getItemCount(), 1);
    // Eviction to flash keeps the object itself and drops only its pixels, which is why the old
    // pointer can still be read here.
    EXPECT_EQ(first->m_cacheState, GfCacheNode::c_onFlash);
    EXPECT_FALSE(first->hasPixels());
    EXPECT_TRUE(onFlash(1));
    EXPECT_EQ(nv->getCurSize(), c_pixelBytes); // a flash level counts the file bytes
    EXPECT_EQ(m_budget.getUsed(), c_pixelBytes);

    GfImage* back = m_ram->find(1);
    ASSERT_EQ(back, first);
    EXPECT_TRUE(back->hasPixels());
    EXPECT_EQ(back->pixel(5, 5), 0xFF112230u);
    EXPECT_EQ(back->m_cacheState, GfCacheNode::c_inCache);
    EXPECT_FALSE(onFlash(1));
    // Its return pushed the least recently used (key 2) to flash.
    EXPECT_TRUE(onFlash(2));
    EXPECT_EQ(nv->getItemCount(), 1);
    // The total is unchanged because the file of key 1 was given back and the file of key 2 was
    // charged.
    EXPECT_EQ(m_budget.getUsed(), c_pixelBytes);
    EXPECT_EQ(m_ram->getCurSize(), 2 * imageBytes());
}

TEST_F(ImagesTwoLevelTest, ImagesThatMayNotGoToFlashAreDeleted)
{
    // Not eligible for flash, so the insert of key 3 deletes it instead of moving it.
    put(1, image(0xFF000000, false));
    put(2, image(0xFF000000));
    put(3, image(0xFF000000));
    EXPECT_EQ(m_ram->getBackup()->getItemCount(), 0);
    EXPECT_EQ(m_ram->find(1), nullptr);
}

TEST_F(ImagesTwoLevelTest, WithTheSwitchOffNothingMovesAndFlashCopiesStay)
{
    put(1, image(0xFF000000));
    put(2, image(0xFF000000));
    put(3, image(0xFF000000));
    ASSERT_TRUE(onFlash(1));
    // From here the look-up does not see the copy of key 1, yet its file and its node remain.
    m_settings.m_enabled = false;
    EXPECT_EQ(m_ram->find(1), nullptr);
    EXPECT_TRUE(onFlash(1));
    put(4, image(0xFF000000)); // evicts key 2 by deleting it
    EXPECT_FALSE(onFlash(2));
    EXPECT_EQ(m_ram->getBackup()->getItemCount(), 1);
    // Once the switch is on again the old copy can be found, so nothing was lost in between.
    m_settings.m_enabled = true;
    EXPECT_NE(m_ram->find(1), nullptr);
}

TEST_F(ImagesTwoLevelTest, RemoveTakesTheFlashCopyFirst)
{
    put(1, image(0xFF000000));
    put(2, image(0xFF000000));
    put(3, image(0xFF000000));
    put(1, image(0xFF000000)); // key 1 now in both levels
    // The flash copy goes first and the RAM copy survives; a second remove is needed to be rid of
    // the key.
    EXPECT_TRUE(m_ram->remove(1));
    EXPECT_FALSE(onFlash(1));
    EXPECT_TRUE(m_ram->holds(1, m_ram->find(1)));
    EXPECT_TRUE(m_ram->remove(1));
    EXPECT_EQ(m_ram->find(1), nullptr);
}

// Both renderings of key 1 use the same file name. If the older node deleted its file after the
// new one was written, the new pixels would be lost, and the look-up at the end would miss.
TEST_F(ImagesTwoLevelTest, AnImageMovedOverAnOlderFlashCopyOfItsKeyKeepsItsFile)
{
    put(1, image(0xFF112230));
    put(2, image(0xFF000000));
    put(3, image(0xFF000000)); // key 1 to flash
    put(1, image(0xFF445560)); // a new rendering under key 1, the flash copy stays
    put(4, image(0xFF000000));
    // RAM holds 4 and 1 at this point, with 1 the older, so this insert pushes out the new
    // rendering.
    put(5, image(0xFF000000)); // the new key 1 goes to flash over the old copy
    ASSERT_TRUE(onFlash(1));
    GfImage* back = m_ram->find(1);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->pixel(5, 5), 0xFF445560u);
}

TEST_F(ImagesTwoLevelTest, AFailedFlashWriteDeletesTheImageAndStillMakesRoom)
{
    put(1, image(0xFF000000));
    put(2, image(0xFF000000));
    // Without the directory, key 1 cannot be written when key 3 needs its room. It is deleted
    // instead, so the insert still succeeds and RAM again holds two images.
    std::filesystem::remove_all(cacheDir());
    ASSERT_TRUE(put(3, image(0xFF000000)));
    EXPECT_EQ(m_ram->getItemCount(), 2);
    EXPECT_EQ(m_ram->getBackup()->getItemCount(), 0);
    EXPECT_EQ(m_log
                  .with("GfCacheRam<TC>::moveNodeToL2 cache[Regular Image] Failed to encode data (length=0); deleting "
                        "anyway...")
                  .size(),
        1u);
}

TEST_F(ImagesTwoLevelTest, AFlashFileLostMeanwhileGivesAMissAndALogLine)
{
    put(1, image(0xFF000000));
    put(2, image(0xFF000000));
    put(3, image(0xFF000000));
    // The file vanishes behind the cache's back while its node remains. The look-up has to notice,
    // drop the node and return its share of the budget, or the budget would stay charged for
    // nothing.
    std::filesystem::remove(cacheDir() + "/1");
    EXPECT_EQ(m_ram->find(1), nullptr);
    EXPECT_EQ(m_ram->getBackup()->getItemCount(), 0);
    EXPECT_EQ(m_budget.getUsed(), 0u);
    EXPECT_EQ(
        m_log.with("GfCacheRam<TC>::importNodeFromL2 cache[Regular Image] Failed to decode data for import").size(),
        1u);
    EXPECT_EQ(m_log.with("Node could not be moved from L2 to L1 Cache Regular Image (").size(), 1u);
}

TEST_F(ImagesTwoLevelTest, ASharedBudgetHeldByTheOtherLevelRefusesTheMove)
{
    // Shares both the budget and the directory with m_ram, hence the keys from 10 up, which keep
    // its file names apart from those of keys 1 to 3.
    GfCacheRam<GfImage> state(
        2 * imageBytes() + 10, GfString("State Image"), &m_budget, true, GfString("/opt/qel/cache/"));
    // Setting the limit on one level changes the shared budget. It now has room for one image of
    // 1024 bytes, with 100 left over, too little for a second.
    m_ram->getBackup()->setMaxSize(c_pixelBytes + 100);
    EXPECT_EQ(m_budget.getMax(), c_pixelBytes + 100);
    state.insert(10, image(0xFF000000), imageBytes());
    state.insert(11, image(0xFF000000), imageBytes());
    state.insert(12, image(0xFF000000), imageBytes());
    ASSERT_EQ(state.getBackup()->getItemCount(), 1); // the state level holds the whole budget

    put(1, image(0xFF000000));
    put(2, image(0xFF000000));
    put(3, image(0xFF000000));
    EXPECT_EQ(m_ram->getBackup()->getItemCount(), 0);
    EXPECT_EQ(m_log
                  .with("GfCacheRam<TC>::moveNodeToL2 cache[Regular Image] Failed to move node to L2 cache[Regular "
                        "Image: NV Backup]")
                  .size(),
        1u);
    // The refused image leaves no file, and the other cache's file is not sacrificed for it.
    EXPECT_FALSE(onFlash(1));
    EXPECT_TRUE(onFlash(10));
}

TEST_F(ImagesTwoLevelTest, ASmallerFlashLimitEvictsFlashImagesOldestFirst)
{
    for (int32_t key = 1; key <= 6; ++key)
        put(key, image(0xFF000000));
    GfCacheNv<GfImage>* nv = m_ram->getBackup();
    // Six inserts with room for two in RAM: keys 1 to 4 went to flash in that order, while 5 and 6
    // are still in RAM.
    ASSERT_EQ(nv->getItemCount(), 4);
    nv->setMaxSize(2 * c_pixelBytes);
    EXPECT_EQ(nv->getItemCount(), 2);
    EXPECT_FALSE(onFlash(1));
    EXPECT_FALSE(onFlash(2));
    EXPECT_TRUE(onFlash(3));
    EXPECT_TRUE(onFlash(4));
    EXPECT_EQ(m_budget.getUsed(), 2 * c_pixelBytes);
}

TEST_F(ImagesTwoLevelTest, DestroyingTheCacheDeletesEveryFlashFileAndGivesTheBudgetBack)
{
    for (int32_t key = 1; key <= 4; ++key)
        put(key, image(0xFF000000));
    // Keys 1 and 2 are on flash now and 3 and 4 in RAM, so the reset has to clear both levels.
    ASSERT_TRUE(onFlash(1));
    m_ram.reset();
    EXPECT_TRUE(std::filesystem::is_empty(cacheDir()));
    EXPECT_EQ(m_budget.getUsed(), 0u);
}

TEST_F(ImagesTwoLevelTest, AFlashDirectoryThatCannotBeMadeLeavesABudgetOfZero)
{
    // A plain file stands where a directory is needed, so the cache directory below it cannot be
    // created. The budget then drops to zero, and as it is shared, this holds for m_ram as well.
    sysroot.write("/opt/qel/blocked", "a file, not a directory");
    GfCacheRam<GfImage> blocked(1000, GfString("Blocked"), &m_budget, true, GfString("/opt/qel/blocked/cache/"));
    EXPECT_EQ(m_budget.getMax(), 0u);
    EXPECT_EQ(m_log.with("GfCacheNv<TC>::createNvDirectory() Error [").size(), 1u);
    EXPECT_EQ(m_log.with("creating dir [/opt/qel/blocked/cache/] for cache [Blocked: NV Backup]").size(), 1u);
}

TEST_F(ImagesTwoLevelTest, ALevelWithoutFlashIsAPlainRamCache)
{
    GfCacheRam<GfImage> plain(1000, GfString("Colorized Image"), nullptr, true, GfString());
    EXPECT_EQ(plain.getBackup(), nullptr);
    // The node is null, so the refusal has to come before the node is touched.
    EXPECT_FALSE(plain.moveNodeToL2(nullptr, 0));
}

} // namespace
