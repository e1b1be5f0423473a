// The image cache manager: sizing from memory and from a GPU budget, the
// flash limit and budget, file registration and keys, locked look-ups,
// colorized and border keys, purge and dump.
#include "graphics/GfImageCacheManager.h"

#include "ImagesTestSupport.h"
#include "graphics/GfImageFactory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>

namespace {

constexpr uint64_t c_mib = 1024 * 1024;

// The probe takes no arguments, so a test passes the figure it should report through this
// variable. SetUp() resets it to 100 MiB.
uint64_t g_available = 0;
uint64_t availableForTest()
{
    return g_available;
}

// A disk of 4 GiB with 1 GiB free, whatever the host's disk holds.
int roomyDisk(const char*, uint32_t out[4])
{
    // Entry 1 is the block size, entry 2 the number of blocks and entry 3 the free ones: 4096 ×
    // 1048576 is 4 GiB and 4096 × 262144 is 1 GiB.
    const uint32_t figures[4] = { 0, 4096, 1048576, 262144 };
    std::copy(figures, figures + 4, out);
    return 0;
}

class ImagesCacheManagerTest : public ImagesTest {
protected:
    void SetUp() override
    {
        ImagesTest::SetUp();
        // The probes go in before a test first asks for the manager, so that its construction
        // already sees the test's figures.
        m_previousProbe = GfImageCacheManager::setMemoryProbe(availableForTest);
        m_previousFlash = GfImageCacheManager::setFlashProbe(roomyDisk);
        g_available = 100 * c_mib;
    }
    void TearDown() override
    {
        // The manager goes first, while the test's probes and directories are still in place; the
        // probes are put back next and the base fixture is taken down last.
        GfImageCacheManager::deleteInstance();
        GfImageCacheManager::setMemoryProbe(m_previousProbe);
        GfImageCacheManager::setFlashProbe(m_previousFlash);
        ImagesTest::TearDown();
    }
    // The first call in a test builds the manager. Whatever construction reads, such as the flash
    // capability or the flash setting, has to be set before that call.
    GfImageCacheManager* manager() { return GfImageCacheManager::getInstance(); }
    // Makes a square of 32-bit pixels, so its pixel data takes side × side × 4 bytes: 262144 for a
    // side of 256. With eligible false an evicted image is dropped instead of moving to flash.
    // Tests hand the image to a cache and do not delete it themselves.
    static GfImage* image(int side, bool eligible = true)
    {
        GfImage* image = GfImage::getFactory()->create(side, side, 32, eligible, GfString("img"), 0, 0, 0, 0);
        image->fill(0xFF203040);
        return image;
    }
    // Copies a fixture file into the test's file tree. The text is built from a pair of iterators,
    // so zero bytes in the data do not cut it short.
    std::string install(const std::string& fixture, const std::string& systemPath)
    {
        auto data = readData(fixture);
        sysroot.write(systemPath, std::string(data.begin(), data.end()));
        return systemPath;
    }
    size_t flashFiles() const
    {
        size_t n = 0;
        // Iterating over a directory that does not exist would throw, so a missing one counts as
        // no files.
        if (std::filesystem::exists(cacheDir()))
            for (auto& e : std::filesystem::recursive_directory_iterator(cacheDir()))
                n += e.is_regular_file() ? 1 : 0;
        return n;
    }
    void expectLimits(uint32_t image, uint32_t state, uint32_t colorized, uint32_t border)
    {
        EXPECT_EQ(manager()->imageCache()->getMaxSize(), image);
        EXPECT_EQ(manager()->stateCache()->getMaxSize(), state);
        EXPECT_EQ(manager()->colorizedCache()->getMaxSize(), colorized);
        EXPECT_EQ(manager()->borderCache()->getMaxSize(), border);
    }

    GfImageCacheManager::MemoryProbe m_previousProbe = nullptr;
    GfImageCacheManager::FlashProbe m_previousFlash = nullptr;
};

TEST_F(ImagesCacheManagerTest, ConstructionMakesFourCachesWithTheirLimitsAndAFreshFlashDirectory)
{
    // Written before the manager exists, so the count of 0 files below shows that construction
    // empties the directory.
    sysroot.write("/opt/qel/cache/17", "left over from an earlier run");
    EXPECT_EQ(manager()->getCacheDir(), GfString("/opt/qel/cache/"));
    expectLimits(12 * c_mib, 2 * c_mib, 2 * c_mib, c_mib);
    EXPECT_EQ(manager()->imageCache()->getName(), GfString("Regular Image"));
    EXPECT_NE(manager()->imageCache()->getBackup(), nullptr);
    EXPECT_NE(manager()->stateCache()->getBackup(), nullptr);
    EXPECT_EQ(manager()->colorizedCache()->getBackup(), nullptr);
    EXPECT_TRUE(std::filesystem::is_directory(cacheDir()));
    EXPECT_EQ(flashFiles(), 0u);
    EXPECT_EQ(manager()->getNvCacheMax(), 8 * c_mib);
    EXPECT_NE(GfImage::jpegMutex(), nullptr);
}

TEST_F(ImagesCacheManagerTest, WithoutTheCapabilityThereIsNoFlashLevel)
{
    m_phal.m_flash = false;
    EXPECT_EQ(manager()->imageCache()->getBackup(), nullptr);
    EXPECT_EQ(manager()->stateCache()->getBackup(), nullptr);
    // The maximum is still stored when there is no flash level to apply it to.
    manager()->setNvCacheSize(3 * c_mib);
    EXPECT_EQ(manager()->getNvCacheMax(), 3 * c_mib);
}

TEST_F(ImagesCacheManagerTest, AFlashSettingAboveTheLimitIsCutAndWrittenBack)
{
    m_settings.m_sizeMiB = 1u << 20; // a TiB: more than any test file system holds
    // The test compares with the manager's own limit. By the rule checked in the flash limit test
    // further down, roomyDisk leaves 1 GiB less 5 % of 4 GiB, about 819 MiB.
    uint32_t limit = manager()->getNvCacheLimit();
    EXPECT_EQ(manager()->getNvCacheMax(), limit);
    // The limit is in bytes and the setting in MiB, hence the shift by 20, which rounds down.
    EXPECT_EQ(m_settings.m_sizeMiB, limit >> 20);
    EXPECT_EQ(m_settings.m_writes, 1);
    EXPECT_EQ(m_log.with("GfImageCacheManager CTOR: NV Cache max [").size(), 1u);
}

TEST_F(ImagesCacheManagerTest, SizingFromAvailableMemory)
{
    manager()->sizeCaches(0); // 100 MiB less the 4 MiB reserve
    // Image and state caches get 35 % each, colorized 10 % and border 20 % of 96 MiB. The figures
    // match single-precision arithmetic: 35 % is 35232153.6, and floats of that size are 4 apart,
    // which gives 35232152.
    expectLimits(35232152, 35232152, 10066330, 20132660);
    EXPECT_EQ(m_log.with("GfImageCacheManager  Sizing Image Cache:       old 12288 kB: new 34406 kB").size(), 1u);
}

TEST_F(ImagesCacheManagerTest, SizingCountsWhatTheCachesHoldAndTheRamdisk)
{
    m_phal.m_ramdisk = int(2 * c_mib);
    ASSERT_TRUE(manager()->insertStateImage(1, image(64)));
    uint32_t held = manager()->stateCache()->getCurSize();
    // Memory the caches already hold is added back, because a new sizing may share it out again;
    // the reserve and the ramdisk are taken off. The held size is read from the cache, not
    // computed here.
    EXPECT_EQ(manager()->getAvailableMemory(), int32_t(100 * c_mib - 4 * c_mib - 2 * c_mib + held));
}

// One row of GPU memory in bytes and the limits expected from it. The image figure serves for the
// state cache too, as both get the same share.
struct BudgetRow {
    const char* name;
    uint64_t gpuMemory;
    uint32_t image, colorized, border;
};

class ImagesGpuBudgetTest : public ImagesCacheManagerTest, public ::testing::WithParamInterface<BudgetRow> { };

TEST_P(ImagesGpuBudgetTest, TheStartUpBudgetFromGpuMemory)
{
    const BudgetRow& row = GetParam();
    // The budget is 80 % of the GPU memory, but at most 128 MiB. 64 MiB gives 51.2 MiB, and 35 %
    // of that is 18790482. For 256 MiB, 80 % would be 204.8 MiB, so the cap applies and 35 % of
    // 128 MiB is 46976204. 1310720 bytes give exactly 1 MiB.
    manager()->sizeCaches(GfImageCacheManager::gpuCacheBudget(row.gpuMemory));
    expectLimits(row.image, row.image, row.colorized, row.border);
}

INSTANTIATE_TEST_SUITE_P(Budgets, ImagesGpuBudgetTest,
    ::testing::Values(BudgetRow { "Gpu64MiB", 64 * c_mib, 18790482, 5368709, 10737419 },
        BudgetRow { "Gpu256MiBIsCappedAt128", 256 * c_mib, 46976204, 13421773, 26843546 },
        BudgetRow { "OneMiB", 1310720, 367001, 104857, 209715 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ImagesCacheManagerTest, TinyAndNegativeBudgetsGiveTheOneMiBFigures)
{
    // 1 MiB less the reserve of 4 MiB is -3 MiB. The limits come out as for a budget of 1 MiB, the
    // smallest one used: 35 % of 1048576 is 367001.6, cut to 367001.
    g_available = 1 * c_mib; // less than the reserve: the computed budget is negative
    manager()->sizeCaches(0);
    expectLimits(367001, 367001, 104857, 209715);
    manager()->sizeCaches(1 << 20);
    expectLimits(367001, 367001, 104857, 209715);
    // A GPU figure of 0 gives a budget of 0, and that is the value which makes sizeCaches() work
    // from the available memory.
    EXPECT_EQ(GfImageCacheManager::gpuCacheBudget(0), 0);
}

TEST_F(ImagesCacheManagerTest, SizingBelowWhatACacheHoldsEvictsAtOnce)
{
    // Each image has 102400 bytes of pixels, so all five fit in the starting limit of 2 MiB, but
    // only three in 367001 bytes. They are not eligible for flash; otherwise image 1 could still
    // be found there after its eviction.
    for (int32_t key = 1; key <= 5; ++key)
        ASSERT_TRUE(manager()->insertStateImage(key, image(160, false)));
    manager()->sizeCaches(int32_t(c_mib));
    EXPECT_LE(manager()->stateCache()->getCurSize(), 367001u);
    EXPECT_EQ(manager()->getStateImage(5) != nullptr, true);
    EXPECT_EQ(manager()->getStateImage(1), nullptr);
}

TEST(GfImageCacheManagerFlashLimit, LeavesFivePercentOfTheFileSystemFree)
{
    const uint32_t roomy[4] = { 0, 4096, 262144, 25600 };
    // The file system has 262144 × 4096 bytes, which is 1 GiB. 5 % of that is 53687091.2, rounded
    // up, and it is taken from the 25600 free blocks.
    EXPECT_EQ(GfImageCacheManager::flashLimitFrom(roomy), 104857600u - 53687092u);
    const uint32_t tight[4] = { 0, 4096, 262144, 13000 };
    // 13000 free blocks are 53248000 bytes, less than the 5 % to be kept, so the limit stops at 0
    // instead of wrapping round.
    EXPECT_EQ(GfImageCacheManager::flashLimitFrom(tight), 0u);
    // A host's disk of 1 TB, half of it free: its 5 % no longer fit in 32
    // bits, and what is left over is more than the limit holds.
    const uint32_t disk[4] = { 0, 4096, 244140625, 122070312 };
    // About 500 GB free less 50 GB leaves some 450 GB, which is cut to the largest 32-bit value.
    EXPECT_EQ(GfImageCacheManager::flashLimitFrom(disk), 0xFFFFFFFFu);
}

// A load searches for each image name once; once the last batch ends a name
// is searched for anew, so a file that came meanwhile is found.
TEST(GfImageCacheManagerSearches, AnImageNamesSearchIsKeptUntilTheLastBatchEnds)
{
    using Manager = GfImageCacheManager;
    int32_t key = -1;
    Manager::rememberSearch(GfString("icon.png"), 7);
    EXPECT_FALSE(Manager::searchedBefore(GfString("icon.png"), key)) << "kept without a batch";
    {
        // The batch lasts as long as this object, so it needs a name: an unnamed temporary would
        // end on the same line.
        const Manager::FileCheckBatch outer;
        EXPECT_FALSE(Manager::searchedBefore(GfString("icon.png"), key));
        Manager::rememberSearch(GfString("icon.png"), 7);
        // Key 0 stands for a search that found nothing. It is remembered as well, so a missing
        // file is not searched for again within the batch.
        Manager::rememberSearch(GfString("gone.png"), 0);
        {
            // Ends at once while the outer batch is still open, and must not clear what that one
            // remembers.
            const Manager::FileCheckBatch inner;
        }
        ASSERT_TRUE(Manager::searchedBefore(GfString("icon.png"), key));
        EXPECT_EQ(key, 7);
        ASSERT_TRUE(Manager::searchedBefore(GfString("gone.png"), key));
        EXPECT_EQ(key, 0);
    }
    // A new batch is opened before asking, so the misses below show that the names were forgotten,
    // not merely that no batch was open.
    const Manager::FileCheckBatch next;
    EXPECT_FALSE(Manager::searchedBefore(GfString("icon.png"), key));
    EXPECT_FALSE(Manager::searchedBefore(GfString("gone.png"), key));
}

TEST_F(ImagesCacheManagerTest, ASmallFlashBudgetEvictsStateFlashImagesBeforeImageOnes)
{
    m_settings.m_sizeMiB = 1;
    GfImageCacheManager* m = manager();
    // A 256 × 256 image takes 262144 bytes, and two would exceed the limit. Each insert therefore
    // pushes the previous image of that cache out to flash.
    m->sizeCaches(int32_t(c_mib)); // RAM limits of 367001 bytes: one 256 × 256 image each
    for (int32_t key = 1; key <= 3; ++key) {
        ASSERT_TRUE(m->insertStateImage(key, image(256)));
        ASSERT_TRUE(m->insertImage(m->getImageKey(GfString("img") + std::to_string(key), nullptr), image(256)));
    }
    // Two images of each cache went to flash: 4 × 256 KiB, the whole budget.
    EXPECT_EQ(m->stateCache()->getBackup()->getItemCount(), 2);
    EXPECT_EQ(m->imageCache()->getBackup()->getItemCount(), 2);
    EXPECT_EQ(m->getNvCacheUsed(), 4u * 256 * 256 * 4);
    EXPECT_EQ(flashFiles(), 4u);

    // Both caches draw on one flash budget. Room for three images means one of four must go, and
    // the state cache gives it up.
    m->setNvCacheSize(3 * 256 * 256 * 4);
    EXPECT_EQ(m->stateCache()->getBackup()->getItemCount(), 1);
    EXPECT_EQ(m->imageCache()->getBackup()->getItemCount(), 2);
    // With room for one, the state cache loses its last flash image first, and only then does the
    // image cache drop from two to one.
    m->setNvCacheSize(1 * 256 * 256 * 4);
    EXPECT_EQ(m->stateCache()->getBackup()->getItemCount(), 0);
    EXPECT_EQ(m->imageCache()->getBackup()->getItemCount(), 1);
    EXPECT_EQ(flashFiles(), 1u);
    EXPECT_EQ(m->getNvCacheMax(), 256u * 256 * 4);
}

TEST_F(ImagesCacheManagerTest, FileRegistrationLooksForTheFileAsTheExtensionSays)
{
    install("rgba8.png", "/opt/qel/user/pic.png");
    GfImageCacheManager* m = manager();
    // Only pic.png exists, yet the .BMP name is found, so the extension's case does not matter and
    // a bitmap name also leads to a PNG. A .jpg name does not, as the checks below show.
    int32_t key = m->insertImageFile(GfString("/opt/qel/user/pic.BMP"), true);
    EXPECT_EQ(key, 1);
    EXPECT_EQ(m->insertImageFile(GfString("/opt/qel/user/pic.png"), true), 1); // the same name, the same key
    EXPECT_EQ(m->insertImageFile(GfString("/opt/qel/user/missing.jpg"), true), 0);
    EXPECT_EQ(m->insertImageFile(GfString("/opt/qel/user/pic.jpg"), true), 0);
    // With false the file need not exist and the name still gets a key. It is 2, so the two failed
    // registrations used none up. The same name without an extension shares that key.
    EXPECT_EQ(m->insertImageFile(GfString("/opt/qel/user/other.bmp"), false), 2);
    EXPECT_EQ(m->insertImageFile(GfString("/opt/qel/user/other"), false), 2);
    EXPECT_TRUE(m_log.with("GfImage Error").empty());
}

// A name made from a location (a dynamic image) is never opened as a file,
// even when one of that name exists: only what is put in is handed out.
TEST_F(ImagesCacheManagerTest, MemoryImagesNeverComeFromAFile)
{
    install("rgba8.png", "/opt/qel/user/pic.png");
    GfImageCacheManager* m = manager();
    const int32_t key = m->getMemoryImageKey(GfString("/opt/qel/user/pic.png"));
    // This null comes back without the image lock, so there is nothing to release here, unlike
    // after the successful look-up below.
    EXPECT_EQ(m->getImage(key), nullptr);
    EXPECT_EQ(m->getMemoryImageKey(GfString("/opt/qel/user/pic.png")), key);
    GfImage* made = image(8);
    EXPECT_TRUE(m->insertImage(key, made));
    GfImage* found = m->getImage(key);
    EXPECT_EQ(found, made);
    m->releaseImageMutex(found);
    // Removing the image takes away the only source for this key; the next look-up returns null
    // although the PNG is still on disk.
    EXPECT_TRUE(m->removeImage(key));
    EXPECT_EQ(m->getImage(key), nullptr);
}

TEST_F(ImagesCacheManagerTest, KeysWrapPastZeroAndNeverReuseAKeyInUse)
{
    GfImageCacheManager* m = manager();
    EXPECT_EQ(m->getImageKey(GfString("first"), nullptr), 1);
    // Keys are signed 32-bit numbers handed out in ascending order. Starting at -1 reaches the
    // crossing of zero without four billion names.
    m->setNextImageKey(-1);
    EXPECT_EQ(m->getImageKey(GfString("minus one"), nullptr), -1);
    // 0 is skipped with the warning, 1 is taken: the next name gets 2.
    EXPECT_EQ(m->getImageKey(GfString("after the wrap"), nullptr), 2);
    EXPECT_EQ(m_log.with("GfImageCacheManager::insertImageFile Key=0").size(), 1u);
    // A known name keeps its key wherever the counter stands.
    EXPECT_EQ(m->getImageKey(GfString("first"), nullptr), 1);
    m->setNextImageKey(std::numeric_limits<int32_t>::max());
    EXPECT_EQ(m->getImageKey(GfString("max"), nullptr), std::numeric_limits<int32_t>::max());
    // After the largest key the counter goes on at the smallest, and the negative keys are used up
    // towards zero.
    EXPECT_EQ(m->getImageKey(GfString("min"), nullptr), std::numeric_limits<int32_t>::min());
}

TEST_F(ImagesCacheManagerTest, GetImageLoadsOnAMissAndReturnsWithTheLockHeld)
{
    install("rgba8.png", "/opt/qel/user/a.png");
    GfImageCacheManager* m = manager();
    // Registering only checks that the file is there; it is decoded by the first getImage().
    int32_t key = m->insertImageFile(GfString("/opt/qel/user/a.png"), true);
    GfImage* image = m->getImage(key);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getWidth(), 5);
    EXPECT_TRUE(image->isPrepared());
    EXPECT_TRUE(m->imageCache()->holds(key, image));

    // Another thread's change of the image cache waits for the lock.
    auto removal = std::async(std::launch::async, [&] { return m->removeImage(key); });
    // The removal cannot finish while this thread holds the lock, so the image may still be read
    // in the next check.
    EXPECT_EQ(removal.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    EXPECT_EQ(image->pixel(0, 0) >> 24, 0u); // still ours to read
    // The lock has to go before the wait for the removal. Otherwise the removal could not end, and
    // the destructor of a future from std::async would block on it too.
    m->releaseImageMutex(image);
    ASSERT_EQ(removal.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_TRUE(removal.get());

    // Loaded again from the file.
    GfImage* again = m->getImage(key);
    // removeImage() dropped the cached image but not the registration, so the same key loads the
    // file anew.
    ASSERT_NE(again, nullptr);
    m->releaseImageMutex(again);
}

TEST_F(ImagesCacheManagerTest, GetImageOfAMissingOrBrokenFileReturnsNullWithTheLockFree)
{
    install("truncated.png", "/opt/qel/user/broken.png");
    GfImageCacheManager* m = manager();
    // A key that no name was given, next to one whose file is missing and one whose file does not
    // decode.
    int32_t unregistered = 99;
    int32_t missing = m->insertImageFile(GfString("/opt/qel/user/gone.png"), false);
    int32_t broken = m->insertImageFile(GfString("/opt/qel/user/broken.png"), true);
    for (int32_t key : { unregistered, missing, broken }) {
        EXPECT_EQ(m->getImage(key), nullptr) << key;
        // The removal runs on another thread because only there would a lock left behind by
        // getImage() show, as a wait that runs out.
        auto other = std::async(std::launch::async, [&] { return m->removeImage(key); });
        ASSERT_EQ(other.wait_for(std::chrono::seconds(10)), std::future_status::ready) << key;
    }
    install("photo.jpg", "/opt/qel/user/photo.jpg");
    // Registered without an extension, the name still finds photo.jpg. The removal below gives the
    // extension and reaches the same entry.
    int32_t key = m->insertImageFile(GfString("/opt/qel/user/photo"), true);
    GfImage* photo = m->getImage(key);
    ASSERT_NE(photo, nullptr);
    EXPECT_EQ(photo->getWidth(), 64);
    m->releaseImageMutex(photo);
    EXPECT_TRUE(m->removeImageFile(GfString("/opt/qel/user/photo.jpg")));
    EXPECT_FALSE(m->removeImageFile(GfString("/opt/qel/user/never")));
}

// The software factory, counting the PNG decodes it is asked for.
class CountingFactory : public GfImageFactory {
public:
    // Counts the call and leaves the work to the base class, so pictures decode or fail just as
    // they do with the plain factory.
    int constructPng(FILE* file, const char* data, size_t size, GfImage* image) override
    {
        ++pngDecodes;
        return GfImageFactory::constructPng(file, data, size, image);
    }
    std::atomic<int> pngDecodes { 0 };
};

// A picture that does not decode is decoded once, however often a page asks
// for it, until its file changes or the cache is cleared.
TEST_F(ImagesCacheManagerTest, APictureThatDidNotDecodeIsNotDecodedAgainUntilItChanges)
{
    auto* counting = new CountingFactory;
    GfImage::setFactory(counting); // the factory's now; deleted by the next
    const std::string path = "/opt/qel/user/text.png";
    sysroot.write(path, imagesTextChunkBomb());
    GfImageCacheManager* m = manager();
    const int32_t key = m->insertImageFile(GfString(path), true);
    // Registration does not look into the file, so a picture that cannot be decoded gets a key
    // like any other.
    ASSERT_NE(key, 0);
    // Returns the running total of decodes since the factory was made, not those of this round;
    // the expected values therefore go 1, 2, 3.
    auto asks = [&](int times) {
        for (int i = 0; i < times; ++i)
            EXPECT_EQ(m->getImage(key), nullptr);
        return counting->pngDecodes.load();
    };
    EXPECT_EQ(asks(4), 1);
    // Another file in its place, which fails too: decoded once more.
    install("truncated.png", path);
    EXPECT_EQ(asks(3), 2);
    // A cleared cache tries every picture again.
    m->purgeCache(GfImageCacheManager::c_purgeImageRam);
    EXPECT_EQ(asks(2), 3);
    // Mended, it loads.
    install("rgba8.png", path);
    GfImage* mended = m->getImage(key);
    ASSERT_NE(mended, nullptr);
    m->releaseImageMutex(mended);
    // Three failed decodes and the one that worked. The failures left a single error line for this
    // path, as the next check shows.
    EXPECT_EQ(counting->pngDecodes.load(), 4);
    EXPECT_EQ(m_log.with("(zev.graphic/ERROR) GfImage Error Png Data: " + path).size(), 1u);
    // The cached image goes before the factory whose pool holds its pixels.
    GfImageCacheManager::deleteInstance();
    // Installing the plain factory deletes the counting one, so its counter must not be read after
    // this.
    GfImage::setFactory(new GfImageFactory);
}

TEST_F(ImagesCacheManagerTest, InsertingTheSameImageAgainKeepsIt)
{
    GfImageCacheManager* m = manager();
    GfImage* img = image(8);
    int32_t key = m->getImageKey(GfString("mine"), img);
    // Putting an image in under a key that already has it must not free it as the replaced one;
    // the look-up below has to give back the same pointer.
    EXPECT_TRUE(m->insertImage(key, img));
    GfImage* found = m->getImage(key);
    EXPECT_EQ(found, img);
    m->releaseImageMutex(found);
    EXPECT_FALSE(m->insertImage(key, nullptr));
}

TEST_F(ImagesCacheManagerTest, BorderAndSliderImagesByNameColourAndLength)
{
    GfImageCacheManager* m = manager();
    GfImage* border = image(4);
    GfImage* slider = image(4);
    ASSERT_TRUE(m->insertBorderImage(GfString("frame"), 0x00FF00, 3, border));
    ASSERT_TRUE(m->insertSliderImage(GfString("knob"), 0x00FF00, 120, 2, slider));
    EXPECT_EQ(m->getBorderImage(GfString("frame"), 0x00FF00, 3), border);
    // Each look-up that fails differs from an inserted entry in one part only: here the last
    // number, then the colour, and for the slider the length.
    EXPECT_EQ(m->getBorderImage(GfString("frame"), 0x00FF00, 4), nullptr);
    EXPECT_EQ(m->getBorderImage(GfString("frame"), 0x0000FF, 3), nullptr);
    EXPECT_EQ(m->getSliderImage(GfString("knob"), 0x00FF00, 120, 2), slider);
    EXPECT_EQ(m->getSliderImage(GfString("knob"), 0x00FF00, 121, 2), nullptr);
    // (colour id 1 << 13) | (name id 1 << 5) | kind
    EXPECT_TRUE(m->colorizedCache()->holds((1 << 13) | (1 << 5) | 3, border));
    // A slider key also carries the length's id from bit 21 up: 2097152 + 8192 + 32 + 2 is
    // 2105378. Border and slider names are numbered separately, as "frame" and "knob" both have id
    // 1.
    EXPECT_TRUE(m->colorizedCache()->holds((1 << 21) | (1 << 13) | (1 << 5) | 2, slider));
    EXPECT_FALSE(m->insertBorderImage(GfString("frame"), 1, 1, nullptr));
    EXPECT_EQ(m_log.with("Cache insert Border FAILED!! size=0").size(), 1u);
}

TEST_F(ImagesCacheManagerTest, PastTheLastSliderNameIdTheColorizedCacheStartsAfresh)
{
    GfImageCacheManager* m = manager();
    // Uses up every slider name id. The images are single pixels, so that eviction by size does
    // not blur the result.
    for (int i = 1; i <= GfImageCacheManager::c_maxId; ++i)
        ASSERT_TRUE(m->insertSliderImage(GfString("s") + std::to_string(i), 7, 10, 0, image(1)));
    // A border image has no part in the slider names. Its loss further down shows that the whole
    // colorized cache is cleared, not just the sliders.
    GfImage* border = image(2);
    ASSERT_TRUE(m->insertBorderImage(GfString("frame"), 1, 0, border));
    EXPECT_EQ(m->getBorderImage(GfString("frame"), 1, 0), border);
    ASSERT_TRUE(m->insertSliderImage(GfString("new"), 7, 10, 0, image(1)));
    EXPECT_EQ(m->getBorderImage(GfString("frame"), 1, 0), nullptr);
    EXPECT_EQ(m->colorizedCache()->getItemCount(), 1);
    // The new name got id 1 again (the colour and length maps keep theirs).
    EXPECT_NE(m->colorizedCache()->find((1 << 21) | (1 << 13) | (1 << 5)), nullptr);
}

TEST_F(ImagesCacheManagerTest, BorderDataByName)
{
    GfImageCacheManager* m = manager();
    auto* set = new BorderData;
    ASSERT_TRUE(m->insertBorderData(GfString("style"), set));
    EXPECT_EQ(m->getBorderData(GfString("style")), set);
    // The shared pointer leads to the bitmaps inside the stored set, not to a copy of them.
    EXPECT_EQ(m->shareBorderData(GfString("style")).get(), &set->bitmaps());
    EXPECT_EQ(m->shareBorderData(GfString("other")), nullptr);
    // A set without bitmaps still counts 4 bytes, the same figure getSize() gives for null.
    EXPECT_EQ(m->borderCache()->getCurSize(), 4u);
    EXPECT_EQ(m->getBorderData(GfString("other")), nullptr);
    EXPECT_FALSE(m->insertBorderData(GfString("empty"), nullptr));
    EXPECT_EQ(BorderData::getSize(nullptr), 4u);
}

TEST_F(ImagesCacheManagerTest, PurgeMasksChooseTheLevels)
{
    GfImageCacheManager* m = manager();
    // At these limits each cache keeps one 256 × 256 image in memory, so three inserts leave two
    // on flash.
    m->sizeCaches(int32_t(c_mib));
    for (int32_t key = 1; key <= 3; ++key) {
        m->insertStateImage(key, image(256));
        m->insertImage(m->getImageKey(GfString("i") + std::to_string(key), nullptr), image(256));
    }
    m->insertBorderImage(GfString("b"), 1, 1, image(4));
    m->insertBorderData(GfString("d"), new BorderData);
    // No cache knows this file, so it disappears only if the purge removes the directory as a
    // whole.
    sysroot.write("/opt/qel/cache/stray", "no image refers to this");
    ASSERT_EQ(m->imageCache()->getBackup()->getItemCount(), 2);

    m->purgeCache(GfImageCacheManager::c_purgeImageNv | GfImageCacheManager::c_purgeImageRam);
    EXPECT_EQ(m->imageCache()->getBackup()->getItemCount(), 0);
    EXPECT_EQ(m->imageCache()->getItemCount(), 0);
    EXPECT_TRUE(std::filesystem::is_directory(cacheDir())); // made again
    EXPECT_FALSE(std::filesystem::exists(cacheDir() + "/stray"));
    // The mask named only the two image levels; the state, colorized and border entries in memory
    // must survive.
    EXPECT_EQ(m->stateCache()->getItemCount(), 1);
    EXPECT_EQ(m->colorizedCache()->getItemCount(), 1);
    EXPECT_EQ(m->borderCache()->getItemCount(), 1);
    // The state images on flash lost their files with the directory.
    EXPECT_EQ(m->getStateImage(1), nullptr);
    // The flash level still lists the state image, so the look-up tries to bring it back, logs the
    // failure once and returns null.
    EXPECT_EQ(m_log.with("Node could not be moved from L2 to L1 Cache State Image (").size(), 1u);

    m->purgeCache(GfImageCacheManager::c_purgeState);
    EXPECT_EQ(m->stateCache()->getItemCount(), 0);
    EXPECT_EQ(m->stateCache()->getBackup()->getItemCount(), 0);
    // The flash use drops to 0 although the state images' files had already gone with the
    // directory.
    EXPECT_EQ(m->getNvCacheUsed(), 0u);
}

TEST_F(ImagesCacheManagerTest, DumpWritesTheAskedListsInOrder)
{
    GfImageCacheManager* m = manager();
    m->insertStateImage(4, image(2));
    m->insertBorderImage(GfString("b"), 1, 1, image(2));
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // 63 has its six lowest bits set, and six lists are expected. Nothing reads the pipe until the
    // dump returns, so the text has to fit in the pipe's buffer; two tiny images keep it short.
    m->dumpCache(63, fds[1]);
    // A reader sees the end of a pipe only once its write end is closed, so this comes before
    // reading.
    close(fds[1]);
    std::string text = imagesReadAll(fds[0]);
    close(fds[0]);
    const char* order[] = { "[Regular Image]", "[Regular Image: NV Backup]", "[State Image]",
        "[State Image: NV Backup]", "[Colorized Image]", "[Border Data]" };
    size_t at = 0;
    for (const char* name : order) {
        // Each search starts where the previous heading was found, so a list out of order is not
        // found. The closing bracket keeps "[Regular Image]" from matching the heading of its
        // flash level.
        size_t found = text.find(std::string("DUMP OF ") + name, at);
        ASSERT_NE(found, std::string::npos) << name;
        at = found;
    }
    EXPECT_NE(text.find("key[4]"), std::string::npos);
}

} // namespace
