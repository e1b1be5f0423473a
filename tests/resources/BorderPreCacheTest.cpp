// The border pre-cache thread: names served in the order queued, a name in
// the cache already skipped, an unknown name dropped, and the thread's end
// once stopped with the queue empty.
#include "resources/BorderManager.h"

#include "graphics/BorderData.h"
#include "graphics/GfImageCacheManager.h"
#include "kv/kvTimeScale.h"
#include "support/Eventually.h"
#include "support/LineCollector.h"
#include "support/TempSysRoot.h"
#include "xml/XmlDataPaths.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

// Runs the BorderManager's pre-cache thread against real image files in a temporary root and
// checks what it serves, skips and drops, and when it ends. Names go in through addPreCache, the
// thread builds each border's data into the shared GfImageCacheManager, and the tests follow its
// progress through log lines and the thread id. The expected sequence is queue, start, stop, then
// wait for the end; results are read after a bounded wait because the work happens on another
// thread.
const char* const c_pieces[] = { "_l", "_r", "_t", "_b", "_tl", "_tr", "_bl", "_br" };

class BorderPreCache : public SysRootTest {
protected:
    void SetUp() override
    {
        Logger::Instance()->Enable("border");
        // The data directory is shared by the whole process, so the old one is kept for TearDown.
        m_previousData = XmlDataPaths::getInstance()->getDataDirectory();
        // A system path: the image loader maps it into the test's root.
        XmlDataPaths::getInstance()->setDataDirectory(GfString("/opt/qel/user/"));
        // The bitmap fixtures of the graphics tests (ImageMagick-made).
        std::string fixtures
            = std::filesystem::path(std::string(ZEV_TEST_DATA) + "/../../graphics/data/borders/").lexically_normal();
        std::filesystem::create_directories(sysroot.path("/opt/qel/user/__system/graphics/borders"));
        for (const char* piece : c_pieces)
            std::filesystem::copy_file(fixtures + "frame" + piece + ".png",
                sysroot.path(std::string("/opt/qel/user/__system/graphics/borders/frame") + piece + ".png"));
        // All four names use the same base file, so one set of eight pictures is enough while the
        // cache still sees four different borders.
        for (const char* name : { "A", "B", "C", "D" })
            m_manager->addBorder(entry(name));
    }
    // The manager goes first because its thread reads from the data directory and fills the cache.
    // Deleting the cache or changing the path before the thread has ended would pull them away
    // under it.
    void TearDown() override
    {
        m_manager.reset(); // waits for the thread
        GfImageCacheManager::deleteInstance();
        XmlDataPaths::getInstance()->setDataDirectory(m_previousData);
        kvLogSetLevel(kvLogGetLogger("zev.border"), 2);
    }
    static std::unique_ptr<BorderEntry> entry(const char* name)
    {
        auto e = std::make_unique<BorderEntry>();
        e->setParameter(BorderEntry::NameId, name, nullptr);
        e->setParameter(BorderEntry::BaseFileId, "frame", nullptr);
        return e;
    }
    // Waits (bounded) until the thread has ended.
    bool waitForEnd()
    {
        // An id of 0 means no thread is running. That also holds before the start, so this is only
        // meaningful after startPreCacheThread.
        return eventually(
            [&] { return m_manager->preCacheThreadId() == 0; }, std::chrono::milliseconds(kvScaledMs(20000)));
    }
    bool waitForLine(const std::string& text)
    {
        return eventually([&] { return !m_log.with(text).empty(); }, std::chrono::milliseconds(kvScaledMs(20000)));
    }
    // The names in the order the thread added them to the cache.
    std::vector<std::string> added() const
    {
        std::vector<std::string> names;
        const std::string marker = "BorderManager::preCache Border [";
        for (const std::string& line : m_log.with(marker)) {
            // Moves past the marker, which ends in the opening bracket, and takes the text up to
            // the closing one: "BorderManager::preCache Border [B]" gives "B".
            std::size_t at = line.find(marker) + marker.size();
            names.push_back(line.substr(at, line.find(']', at) - at));
        }
        return names;
    }

    // Declared before the manager, so it is already collecting when the manager is made.
    LineCollector m_log;
    std::unique_ptr<BorderManager> m_manager = std::make_unique<BorderManager>();
    GfString m_previousData;
};

TEST_F(BorderPreCache, ServesNamesInOrderAndEndsOnceStoppedAndEmpty)
{
    // Queued before the start, as the setup pages do.
    EXPECT_EQ(m_manager->addPreCache(GfString("B")), 1u);
    // The return value is the number of names waiting, this one included.
    EXPECT_EQ(m_manager->addPreCache(GfString("A")), 2u);
    EXPECT_EQ(m_manager->preCacheThreadId(), 0u);
    m_manager->startPreCacheThread();
    EXPECT_NE(m_manager->preCacheThreadId(), 0u);
    EXPECT_EQ(m_log.with("Started thread[BorderPreCache]").size(), 1u);
    m_manager->addPreCache(GfString("D"));
    m_manager->addPreCache(GfString("C"));
    // Stopping does not discard the queue: the thread serves what is still waiting and only then
    // ends, so D and C are built too.
    m_manager->stopPreCache();
    ASSERT_TRUE(waitForEnd());

    // The queued order is deliberately not alphabetical, so serving by name instead of by arrival
    // would fail here.
    EXPECT_EQ(added(), (std::vector<std::string> { "B", "A", "D", "C" }));
    EXPECT_EQ(m_log.with("BorderManager::preCache Exiting [").size(), 1u);
    EXPECT_EQ(m_manager->preCacheCount(), 0u);
    GfImageCacheManager* cache = GfImageCacheManager::getInstance();
    for (const char* name : { "A", "B", "C", "D" })
        EXPECT_NE(cache->getBorderData(GfString(name)), nullptr) << name;

    // Names queued after the end stay queued.
    m_manager->addPreCache(GfString("A"));
    EXPECT_EQ(m_manager->preCacheCount(), 1u);
}

// The second A finds the cache already filled by the first and is passed over. B comes after the
// unknown name to show that a dropped name does not end the thread.
TEST_F(BorderPreCache, SkipsANameTheCacheHoldsAndDropsAnUnknownOne)
{
    m_manager->addPreCache(GfString("A"));
    m_manager->addPreCache(GfString("Nowhere"));
    m_manager->addPreCache(GfString("A"));
    m_manager->addPreCache(GfString("B"));
    m_manager->startPreCacheThread();
    m_manager->stopPreCache();
    ASSERT_TRUE(waitForEnd());

    EXPECT_EQ(added(), (std::vector<std::string> { "A", "B" }));
    EXPECT_EQ(m_log.with("BorderData Success! style=[A]").size(), 1u); // built once
    EXPECT_EQ(m_log.with("BorderManager::preCache: invalid border, style [Nowhere]").size(), 1u);
    EXPECT_EQ(GfImageCacheManager::getInstance()->getBorderData(GfString("Nowhere")), nullptr);
}

TEST_F(BorderPreCache, WaitsForNamesUntilStopped)
{
    m_manager->startPreCacheThread();
    m_manager->addPreCache(GfString("C"));
    // Waiting for this line makes sure C has been served, so the checks below look at a thread
    // with nothing left to do.
    ASSERT_TRUE(waitForLine("Border [C] added to Border cache"));
    // The queue is empty but the thread lives on, asleep.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_NE(m_manager->preCacheThreadId(), 0u);
    EXPECT_TRUE(m_log.with("BorderManager::preCache Exiting").empty());
    // A name added while the thread sleeps has to wake it; D would otherwise never reach the
    // cache.
    m_manager->addPreCache(GfString("D"));
    ASSERT_TRUE(waitForLine("Border [D] added to Border cache"));
    m_manager->stopPreCache();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(added(), (std::vector<std::string> { "C", "D" }));
}

TEST_F(BorderPreCache, ASecondStartWhileRunningIsRefused)
{
    m_manager->startPreCacheThread();
    // Kept to compare after the second start: the same id and a single start line show that no
    // other thread took over.
    KvTid first = m_manager->preCacheThreadId();
    m_manager->startPreCacheThread();
    EXPECT_EQ(m_manager->preCacheThreadId(), first);
    EXPECT_EQ(m_log.with("Started thread[BorderPreCache]").size(), 1u);
    // One stop is enough, since only one thread was ever started.
    m_manager->stopPreCache();
    ASSERT_TRUE(waitForEnd());
}

} // namespace
