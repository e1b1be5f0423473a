#include "kv/KvMsgQueue.h"
#include "kv/KvMsg.h"
#include "kv/KvMsgFilter.h"
#include "support/LogSink.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

long msSince(Clock::time_point start)
{
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// The class logger's lines at debug level for one test.
class MsgLog : public LogSink {
public:
    MsgLog()
        : m_logger(KvMsg::logger())
        , m_level(kvLogGetLevel(m_logger))
    {
        kvLogSetLevel(m_logger, 5);
        attach(m_logger);
    }
    ~MsgLog()
    {
        detach(m_logger);
        kvLogSetLevel(m_logger, m_level);
    }
    bool has(const std::string& text) const
    {
        for (const std::string& line : lines())
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

private:
    KvLogger* m_logger;
    int m_level;
};

// A message that says which one it is.
KvMsg* tagged(char tag)
{
    return new KvMsg(&tag, 1);
}

char tagOf(KvMsg* msg)
{
    return msg ? msg->getData()[0] : '-';
}

TEST(KvMsgTest, BuffersOfEachConstructor)
{
    KvMsg plain;
    EXPECT_EQ(plain.getLength(), 2000);
    EXPECT_EQ(plain.getRetryCount(), 0);
    EXPECT_EQ(plain.getType(), 0);
    EXPECT_TRUE(plain.validateMsg());

    const char bytes[10] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 };
    KvMsg ten(bytes, 10);
    ten.setRetryCount(3);
    KvMsg copy(&ten);
    ASSERT_EQ(copy.getLength(), 10);
    EXPECT_EQ(std::memcmp(copy.getData(), bytes, 10), 0);
    EXPECT_EQ(copy.getRetryCount(), 0) << "a copy is a new message";
    EXPECT_NE(copy.getData(), ten.getData());

    KvMsg fromNothing(static_cast<const KvMsg*>(nullptr));
    EXPECT_EQ(fromNothing.getLength(), 2000);
    KvMsg sized(uint16_t(7));
    EXPECT_EQ(sized.getLength(), 7);
    KvMsg unfilled(nullptr, 5);
    EXPECT_EQ(unfilled.getLength(), 5);
    KvMsg empty(nullptr, 0);
    EXPECT_EQ(empty.getLength(), 0);
}

TEST(KvMsgTest, PrintShowsEightBytesALineAndOnlyThoseThatExist)
{
    const char bytes[10] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 };
    KvMsg msg(bytes, 10);
    msg.setRetryCount(2);
    MsgLog log;
    msg.printMsg();
    std::vector<std::string> lines = log.lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_THAT(lines[0], testing::StartsWith("KvMsg::printMsg length: 10 retry: 2 add: "));
    EXPECT_EQ(lines[1], "  00 : 01 02 03 04 05 06 07 08");
    EXPECT_EQ(lines[2], "  08 : 09 0a");
}

TEST(KvMsgTest, LiveCountFollowsConstructionAndDestruction)
{
    long before = KvMsg::getMsgCount();
    auto* a = new KvMsg;
    auto* b = new KvMsg(a);
    EXPECT_EQ(KvMsg::getMsgCount(), before + 2);
    delete a;
    delete b;
    EXPECT_EQ(KvMsg::getMsgCount(), before);
}

TEST(KvMsgQueueTest, FrontInsertTakesFirst)
{
    KvMsgQueue q;
    q.addMsg(tagged('A'));
    q.addMsg(tagged('B'));
    q.addMsgtoFront(tagged('C'));
    EXPECT_EQ(q.getHighWater(), 3u);
    std::string order;
    for (int i = 0; i < 3; ++i) {
        KvMsg* m = q.waitForMsg();
        order += tagOf(m);
        delete m;
    }
    EXPECT_EQ(order, "CAB");
    EXPECT_EQ(q.getAddedCount(), 3u);
    EXPECT_EQ(q.getTakenCount(), 3u);
    EXPECT_EQ(q.size(), 0u);
}

TEST(KvMsgQueueTest, TimedTakeOnEmptyQueueGivesNullAfterTheLimit)
{
    KvMsgQueue q;
    MsgLog log;
    auto start = Clock::now();
    EXPECT_EQ(q.getMsg(60), nullptr);
    EXPECT_GE(msSince(start), 60);
    EXPECT_TRUE(log.has("MsgQueue::getMsg There is no msg in the queue"));
    EXPECT_EQ(q.getMsg(0), nullptr);
    EXPECT_EQ(q.getTakenCount(), 0u);
}

TEST(KvMsgQueueTest, TimedTakeReturnsAsSoonAsAMessageComes)
{
    KvMsgQueue q;
    std::thread producer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        q.addMsg(tagged('X'));
    });
    auto start = Clock::now();
    KvMsg* m = q.getMsg(10000);
    producer.join();
    EXPECT_EQ(tagOf(m), 'X');
    EXPECT_LT(msSince(start), 5000);
    delete m;
}

TEST(KvMsgQueueTest, NullIsQueuedLikeAMessage)
{
    KvMsgQueue q;
    q.addMsg(nullptr);
    EXPECT_EQ(q.size(), 1u);
    EXPECT_FALSE(q.checkTimeout());
    EXPECT_EQ(q.waitForMsg(), nullptr);
    EXPECT_EQ(q.getTakenCount(), 1u);
}

TEST(KvMsgQueueTest, ClearDeletesTheMessagesAndLeavesTheCount)
{
    long before = KvMsg::getMsgCount();
    KvMsgQueue q;
    for (char c : { 'a', 'b', 'c' })
        q.addMsg(tagged(c));
    {
        MsgLog log;
        q.clear();
        EXPECT_TRUE(log.has("KvMsgQueue::clear unlocking queue deleted 3 messages"));
    }
    EXPECT_EQ(KvMsg::getMsgCount(), before);
    EXPECT_EQ(q.size(), 0u);
    // The semaphore still counts three: takes return null at once.
    auto start = Clock::now();
    EXPECT_EQ(q.waitForMsg(), nullptr);
    EXPECT_LT(msSince(start), 1000);
    q.addMsg(tagged('d'));
    KvMsg* d = q.waitForMsg();
    EXPECT_EQ(tagOf(d), 'd');
    delete d;
    // Two additions that are no longer there are still counted.
    EXPECT_EQ(q.waitForMsg(), nullptr);
    EXPECT_EQ(q.waitForMsg(), nullptr);
    EXPECT_EQ(q.getMsg(0), nullptr);
}

TEST(KvMsgQueueTest, DestructionDeletesWhatIsQueued)
{
    long before = KvMsg::getMsgCount();
    {
        KvMsgQueue q;
        q.addMsg(new KvMsg);
        q.addMsg(nullptr);
        q.addMsg(new KvMsg);
    }
    EXPECT_EQ(KvMsg::getMsgCount(), before);
}

TEST(KvMsgQueueTest, CheckTimeoutComparesTheHeadStampWithNow)
{
    KvMsgQueue q;
    EXPECT_FALSE(q.checkTimeout());
    auto* later = new KvMsg;
    later->setTimeStamp(KvMsg::getCurrentTime() + 60000);
    q.addMsg(later);
    EXPECT_FALSE(q.checkTimeout());
    q.addMsgtoFront(new KvMsg);
    EXPECT_TRUE(q.checkTimeout()) << "a plain message is stamped with its construction";
}

// Filters in a table: what a take returns for an added 'a'.
struct FilterRow {
    const char* name;
    std::vector<char> steps; // per filter: '0' drops, '+' re-queues a copy, other letters replace
    char expected;
};

class StepFilter : public KvMsgFilter {
public:
    StepFilter(char step, std::string& seen)
        : m_step(step)
        , m_seen(seen)
    {
    }
    KvMsg* filter(KvMsgQueue* queue, KvMsg* msg) override
    {
        m_seen += tagOf(msg);
        if (!msg)
            return nullptr;
        if (m_step == '0') {
            delete msg;
            return nullptr;
        }
        if (m_step == '+') {
            // The queue's own operations from inside a filter: the mutex is recursive.
            queue->addMsg(tagged('r'));
            return msg;
        }
        delete msg;
        return tagged(m_step);
    }

private:
    char m_step;
    std::string& m_seen;
};

class KvMsgFilterTest : public ::testing::TestWithParam<FilterRow> { };

TEST_P(KvMsgFilterTest, EachFilterGetsThePreviousResult)
{
    long before = KvMsg::getMsgCount();
    std::string seen;
    {
        KvMsgQueue q;
        for (char step : GetParam().steps)
            q.addFilter(new StepFilter(step, seen));
        q.addMsg(tagged('a'));
        KvMsg* m = q.getMsg(1000);
        EXPECT_EQ(tagOf(m), GetParam().expected);
        EXPECT_EQ(q.getTakenCount(), 1u);
        delete m;
        q.clearFilters();
        q.addMsg(tagged('z'));
        while (q.size() > 1)
            delete q.getMsg(0);
        m = q.getMsg(0);
        EXPECT_EQ(tagOf(m), 'z') << "no filter after clearFilters";
        delete m;
    }
    EXPECT_EQ(KvMsg::getMsgCount(), before);
}

INSTANTIATE_TEST_SUITE_P(Chains, KvMsgFilterTest,
    ::testing::Values(FilterRow { "NoFilter", {}, 'a' }, FilterRow { "Replace", { 'b' }, 'b' },
        FilterRow { "ReplaceThenReplace", { 'b', 'c' }, 'c' }, FilterRow { "DropStopsTheChain", { '0', 'c' }, '-' },
        FilterRow { "FilterUsesTheQueue", { '+' }, 'a' }),
    [](const auto& info) { return info.param.name; });

TEST(KvMsgQueueTest, HandOffBetweenThreadsKeepsOrder)
{
    KvMsgQueue q;
    constexpr int c_count = 2000;
    std::thread producer([&] {
        for (int i = 0; i < c_count; ++i) {
            auto* m = new KvMsg(uint16_t(sizeof i));
            std::memcpy(m->getData(), &i, sizeof i);
            q.addMsg(m);
        }
    });
    int expected = 0;
    while (expected < c_count) {
        KvMsg* m = q.getMsg(10000);
        ASSERT_NE(m, nullptr);
        int value;
        std::memcpy(&value, m->getData(), sizeof value);
        EXPECT_EQ(value, expected++);
        delete m;
    }
    producer.join();
}

} // namespace
