// The cache template on small objects of its own: eviction by group, recency
// and item count, the limit edge, expiry, the hit score and the node list.
#include "graphics/GfCache.h"

#include "ImagesTestSupport.h"
#include "kv/kvClock.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <set>
#include <string>
#include <vector>

namespace {

// Points at the running fixture's set of live ids. It is null for the plain tests, whose nodes
// then record nothing.
std::set<int>* g_alive = nullptr;

// Enters its id on construction and takes it out on destruction, so a test can see which objects
// the cache has deleted. A set cannot count two live nodes with the same id, so ids must be
// distinct within a test.
class CacheTestNode : public GfCacheNode {
public:
    explicit CacheTestNode(int id, uint32_t group = 0, int64_t expiry = 0)
        : m_id(id)
    {
        m_group = group;
        m_expireTime = expiry;
        m_label = "node" + std::to_string(id);
        if (g_alive)
            g_alive->insert(id);
    }
    ~CacheTestNode() override
    {
        if (g_alive)
            g_alive->erase(m_id);
    }
    const char* getName() const override { return m_label.c_str(); }
    int m_id;
    std::string m_label;
};

class GfCacheTemplateTest : public ::testing::Test {
protected:
    void SetUp() override { g_alive = &m_alive; }
    // The cache member is destroyed only after this, and its nodes then find a null pointer and
    // leave the set alone.
    void TearDown() override { g_alive = nullptr; }

    // The keys from head (most recent) to tail.
    std::vector<int> order()
    {
        std::vector<int> keys;
        m_cache.forEachNode([&](CacheTestNode* n) { keys.push_back(n->m_key); });
        return keys;
    }
    // The key doubles as the node's id. The cache owns the node from here on and deletes it on
    // eviction.
    bool put(int key, uint32_t size, uint32_t group = 0)
    {
        return m_cache.insert(key, new CacheTestNode(key, group), size);
    }

    std::set<int> m_alive;
    GfCache<CacheTestNode> m_cache { 1000, GfString("Test") };
};

TEST_F(GfCacheTemplateTest, InsertUnderAHeldKeyDeletesTheHeldObjectFirst)
{
    auto* first = new CacheTestNode(7);
    ASSERT_TRUE(m_cache.insert(1, first, 100));
    ASSERT_TRUE(m_cache.insert(1, new CacheTestNode(8), 200));
    EXPECT_EQ(m_alive, (std::set<int> { 8 }));
    EXPECT_EQ(m_cache.getItemCount(), 1);
    // The size of the replaced object is taken off again; otherwise this would be 300.
    EXPECT_EQ(m_cache.getCurSize(), 200u);
    EXPECT_EQ(m_cache.find(1)->m_id, 8);
}

TEST_F(GfCacheTemplateTest, TheSameObjectInsertedAgainStaysAlive)
{
    auto* node = new CacheTestNode(1);
    ASSERT_TRUE(m_cache.insert(1, node, 100));
    // The object held under the key is the very one coming in, so deleting the held object first
    // would leave the cache with a dangling pointer. Its size is replaced, not added.
    ASSERT_TRUE(m_cache.insert(1, node, 300));
    EXPECT_EQ(m_alive.count(1), 1u);
    EXPECT_EQ(m_cache.getCurSize(), 300u);
    EXPECT_EQ(m_cache.getItemCount(), 1);
    // A size equal to the limit empties the cache, and that path has to spare the incoming object
    // too.
    ASSERT_TRUE(m_cache.insert(1, node, 1000)); // as large as the cache
    EXPECT_EQ(m_alive.count(1), 1u);
}

TEST_F(GfCacheTemplateTest, AnObjectAsLargeAsTheLimitEmptiesTheCacheAndStays)
{
    put(1, 300);
    put(2, 300);
    m_cache.find(1);
    ASSERT_TRUE(put(3, 1000));
    EXPECT_EQ(order(), std::vector<int> { 3 });
    EXPECT_EQ(m_cache.getCurSize(), 1000u);
    // The statistics start afresh with the clear.
    EXPECT_EQ(m_cache.getHitRate(), 100);
    EXPECT_EQ(m_cache.getInsertCount(), 1u);
}

TEST_F(GfCacheTemplateTest, OneByteBelowTheLimitEvictsOnlyWhatIsNeeded)
{
    put(1, 1);
    put(2, 1);
    // 1 + 1 + 999 is one byte too many. Dropping key 1 alone brings the total to exactly 1000,
    // which still fits.
    ASSERT_TRUE(put(3, 999));
    EXPECT_EQ(order(), (std::vector<int> { 3, 2 }));
    EXPECT_EQ(m_cache.getCurSize(), 1000u);
}

TEST_F(GfCacheTemplateTest, OtherGroupsGoFirstOldestFirst)
{
    put(1, 250, 1);
    put(2, 250, 2);
    put(3, 250, 1);
    put(4, 250, 2);
    // Needs the room of two objects: both group-2 objects go.
    ASSERT_TRUE(put(5, 500, 1));
    EXPECT_EQ(order(), (std::vector<int> { 5, 3, 1 }));
}

TEST_F(GfCacheTemplateTest, WhenOtherGroupsAreNotEnoughTheOldestOfTheSameGroupGoNext)
{
    put(1, 250, 1);
    put(2, 250, 2);
    put(3, 250, 1);
    put(4, 250, 1);
    // 600 bytes are needed. Key 2 of the other group gives 250, then keys 1 and 3 bring that to
    // 750, so 4 and 5 remain with 850 bytes in use.
    ASSERT_TRUE(put(5, 600, 1));
    EXPECT_EQ(order(), (std::vector<int> { 5, 4 }));
}

TEST_F(GfCacheTemplateTest, ALookUpSavesTheObjectFromTheNextEviction)
{
    put(1, 400);
    put(2, 400);
    // The look-up moves key 1 to the head, so key 2 is now the one that makes room.
    ASSERT_NE(m_cache.find(1), nullptr);
    put(3, 400);
    EXPECT_EQ(order(), (std::vector<int> { 3, 1 }));
}

TEST_F(GfCacheTemplateTest, TheItemLimitEvictsEvenWithBytesToSpare)
{
    // With a limit of 1 GiB and objects of size 1, bytes can never be the cause of an eviction
    // here.
    GfCache<CacheTestNode> cache(1u << 30, GfString("Items"));
    for (int key = 1; key <= GfCache<CacheTestNode>::c_maxItems; ++key)
        ASSERT_TRUE(cache.insert(key, new CacheTestNode(key), 1));
    ASSERT_EQ(cache.getItemCount(), 4000);
    ASSERT_NE(cache.find(1), nullptr); // key 2 is now the least recently used
    ASSERT_TRUE(cache.insert(4001, new CacheTestNode(4001), 1));
    EXPECT_EQ(cache.getItemCount(), 4000);
    EXPECT_EQ(m_alive.count(2), 0u);
    EXPECT_EQ(m_alive.count(1), 1u);
}

TEST_F(GfCacheTemplateTest, AnExpiredObjectIsRemovedByItsLookUpWhichMisses)
{
    Logger::Instance()->Enable("cache");
    LineCollector log;
    // The expiry time lies just before now, so the node has expired by the time it is looked up.
    ASSERT_TRUE(m_cache.insert(1, new CacheTestNode(1, 0, kvCurrentTimeGet() - 1), 10));
    ASSERT_TRUE(m_cache.insert(2, new CacheTestNode(2, 0, 0), 10));
    EXPECT_EQ(m_cache.find(1), nullptr);
    EXPECT_EQ(m_alive.count(1), 0u);
    EXPECT_EQ(m_cache.getItemCount(), 1);
    EXPECT_EQ(log.with("Cache node expired; removing... cache[Test], name[node1], key[1]").size(), 1u);
    EXPECT_NE(m_cache.find(2), nullptr); // 0 never expires
    // The look-up of the expired node counts as a miss and that of key 2 as a hit: one in two.
    EXPECT_EQ(m_cache.getHitRate(), 50);
    kvLogSetLevel(kvLogGetLogger("zev.cache"), 2);
}

TEST_F(GfCacheTemplateTest, RemoveAndClear)
{
    put(1, 10);
    put(2, 10);
    EXPECT_TRUE(m_cache.remove(1));
    EXPECT_FALSE(m_cache.remove(1));
    m_cache.clear();
    EXPECT_EQ(m_cache.getItemCount(), 0);
    EXPECT_EQ(m_cache.getCurSize(), 0u);
    EXPECT_EQ(m_cache.getMaxSize(), 1000u);
    EXPECT_TRUE(m_alive.empty());
    // A null object is refused.
    EXPECT_FALSE(m_cache.insert(3, nullptr, 10));
}

TEST_F(GfCacheTemplateTest, ALimitOfZeroEvictsEverythingThenKeepsOneObject)
{
    put(1, 10);
    put(2, 10);
    m_cache.setMaxSize(0);
    EXPECT_EQ(m_cache.getItemCount(), 0);
    // No share of a zero limit can be computed, so the usage is given as 100.
    EXPECT_EQ(m_cache.getUsage(), 100);
    ASSERT_TRUE(put(3, 5));
    // Every object is at least as large as a limit of zero, so each insert empties the cache and
    // leaves only the newcomer.
    ASSERT_TRUE(put(4, 5));
    EXPECT_EQ(order(), std::vector<int> { 4 });
}

TEST_F(GfCacheTemplateTest, UsageIsTheShareOfTheLimitInUse)
{
    put(1, 333);
    // 333 * 100 / 1000 is 33.3, and the fraction is dropped.
    EXPECT_EQ(m_cache.getUsage(), 33);
}

TEST(GfCacheHitScore, FollowsTheBalanceOfHitsOverMisses)
{
    GfCache<CacheTestNode> cache(1000, GfString("Hits"));
    cache.insert(1, new CacheTestNode(1), 1);
    for (int i = 0; i < 10; ++i)
        cache.find(1);
    EXPECT_EQ(cache.getHitRate(), 100);

    GfCache<CacheTestNode> misses(1000, GfString("Misses"));
    for (int i = 0; i < 10; ++i)
        misses.find(1);
    // Ten misses in a row leave the rate at zero and not below it.
    EXPECT_EQ(misses.getHitRate(), 0);

    // Past 2048 look-ups the rate is the score over 2048: 2000 hits, then
    // 48 misses; then 100 more hits reach the ceiling of 2048 and a miss
    // leaves 2047.
    GfCache<CacheTestNode> window(1000, GfString("Window"));
    window.insert(1, new CacheTestNode(1), 1);
    for (int i = 0; i < 2000; ++i)
        window.find(1);
    for (int i = 0; i < 48; ++i)
        window.find(2);
    // 1952 * 100 / 2048 is 95.3, so the rate is 95.
    EXPECT_EQ(window.getHitRate(), (2000 - 48) * 100 / 2048);
    for (int i = 0; i < 100; ++i)
        window.find(1);
    window.find(2);
    // Gives 99. Without the ceiling the score would be 1952 + 100 - 1 = 2051 and the rate 100.
    EXPECT_EQ(window.getHitRate(), (2047 * 100) >> 11);
}

TEST(GfCacheDump, WritesNothingUnaskedAndEveryNodeToADescriptor)
{
    GfCache<CacheTestNode> cache(1 << 20, GfString("Dump"));
    cache.insert(5, new CacheTestNode(5, 3), 4096);
    cache.insert(9, new CacheTestNode(9), 2048);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // Zero means that no descriptor was given, so nothing is written.
    cache.dump(0);
    cache.dump(fds[1]);
    // The write end must be closed before the read, which otherwise would wait for an end of file
    // that cannot come. Nobody reads during the dump, so the text has to fit into the pipe's
    // buffer.
    close(fds[1]);
    std::string text = imagesReadAll(fds[0]);
    close(fds[0]);
    // Nodes are listed from the most recent, so key 9 precedes key 5; the current size is 4096 +
    // 2048 = 6144.
    EXPECT_EQ(text,
        "----- DUMP OF [Dump] CACHE (2 NODES) CUR SIZE=[6144] MAX SIZE=[1048576] -----\r\n"
        " [# 1]:\tkey[9]\tname[node9]\tsize[2 kB]\tgroup[0]\r\n"
        " [# 2]:\tkey[5]\tname[node5]\tsize[4 kB]\tgroup[3]\r\n");
}

TEST(GfCacheStatistics, ReportWhenTheDebugFlagsAskAndTheThresholdIsPassed)
{
    Logger::Instance()->Enable("cache");
    LineCollector log;
    GfCache<CacheTestNode> quiet(1000, GfString("Quiet"));
    // The log is enabled but no debug flag is set, so even a first insert reports nothing.
    quiet.insert(1, new CacheTestNode(1), 50);
    EXPECT_TRUE(log.with("Cache Quiet").empty());

    Logger::Instance()->setDebugFlags(1);
    GfCache<CacheTestNode> cache(1000, GfString("Stats"));
    cache.insert(1, new CacheTestNode(1), 50); // due at once; next at 100
    cache.insert(2, new CacheTestNode(2), 30); // 80: not yet
    cache.insert(3, new CacheTestNode(3), 30); // 110: due
    // The flags belong to the shared logger and would otherwise make caches in later tests report
    // as well.
    Logger::Instance()->setDebugFlags(0);
    // Both reports, at 50 and at 110 bytes, round down to 0 kB, so this line appears twice and the
    // usage lines tell them apart.
    EXPECT_EQ(log.with("Cache Stats (0kB)").size(), 2u);
    EXPECT_EQ(log.with("      Usage=5%  Inserted=5%  Items=1  Hits=100%").size(), 1u);
    EXPECT_TRUE(log.with("Items=2").empty());
    EXPECT_EQ(log.with("      Usage=11%  Inserted=11%  Items=3  Hits=100%").size(), 1u);
    kvLogSetLevel(kvLogGetLogger("zev.cache"), 2);
}

} // namespace
