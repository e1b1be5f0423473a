#include "base/NamedThread.h"
#include "base/ThreadInfo.h"
#include "support/LineCollector.h"
#include "support/TempSysRoot.h"

#include <gmock/gmock.h>

#include <atomic>
#include <future>
#include <pthread.h>

namespace {

class NamedThreadTest : public SysRootTest {
protected:
    void SetUp() override
    {
        SysRootTest::SetUp();
        Logger::Instance()->Enable("misc");
    }
    void TearDown() override
    {
        kvLogSetLevel(Logger::Instance()->categoryLogger(LogCat::Misc), 2);
        SysRootTest::TearDown();
    }
};

// What the thread itself sees: its id and the size of the stack it runs on.
struct Seen {
    KvTid tid = KV_NO_THREAD;
    size_t stack = 0;
};

Seen seenByItself()
{
    Seen seen { kvThreadSelf(), 0 };
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
        pthread_attr_getstacksize(&attr, &seen.stack);
        pthread_attr_destroy(&attr);
    }
    return seen;
}

struct StackRow {
    const char* name;
    uint32_t figure;
    size_t least; // what the thread gets at least, give or take the thread's own block
    friend void PrintTo(const StackRow& row, std::ostream* os) { *os << row.name; }
};

class NamedThreadStack : public NamedThreadTest, public ::testing::WithParamInterface<StackRow> { };

// The line carries the id and the stack the thread really has: the table's
// figure where the row sets one (a small one raised to 64 KiB, enough for a
// thread that formats output), the platform's default where it sets none.
TEST_P(NamedThreadStack, TakesItsNamesRowAndLogsWhatTheThreadReallyGot)
{
    ThreadInfo::instance()->setOption(GetParam().name, -1, GetParam().figure);
    LineCollector lines;
    std::promise<Seen> seen;
    NamedThread thread(GetParam().name, LogCat::Misc, [&] { seen.set_value(seenByItself()); });
    ASSERT_TRUE(thread.started());
    const Seen real = seen.get_future().get();
    EXPECT_EQ(real.tid, thread.tid());
    EXPECT_GT(real.stack + 4096, GetParam().least);
    EXPECT_THAT(lines.with("Started thread"),
        testing::ElementsAre(
            testing::HasSubstr("(zev.misc/info) Started thread[" + std::string(GetParam().name) + "], tid["
                + std::to_string(real.tid) + "], priority[-1], stack size[" + std::to_string(real.stack) + "]")));
}

INSTANTIATE_TEST_SUITE_P(Rows, NamedThreadStack,
    ::testing::Values(StackRow { "NamedThreadWithFigure", 200000, 200000 },
        StackRow { "NamedThreadWithSmallFigure", 10000, 65536 }, StackRow { "NamedThreadWithoutFigure", 0, 1 << 20 }),
    [](const auto& info) { return std::string(info.param.name); });

// A detached thread takes its row's priority, runs on the platform's default
// stack whatever the row's figure (the line says which), names itself and
// ends on its own.
TEST_F(NamedThreadTest, ADetachedThreadTakesItsRowsPriorityAndNamesItself)
{
    ThreadInfo::instance()->setOption("NamedDetachedRow", 120, 200000);
    LineCollector lines;
    std::promise<std::pair<Seen, std::string>> seen;
    const KvTid tid = NamedThread::startDetached("NamedThreadDetached", "NamedDetachedRow", LogCat::Misc, [&] {
        char name[16] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        seen.set_value({ seenByItself(), name });
    });
    ASSERT_NE(tid, KV_NO_THREAD);
    const auto [real, name] = seen.get_future().get();
    EXPECT_EQ(real.tid, tid);
    EXPECT_EQ(name, "NamedThreadDeta");
    EXPECT_GT(real.stack, 1u << 20);
    EXPECT_THAT(lines.with("Started thread"),
        testing::ElementsAre(testing::HasSubstr("(zev.misc/info) Started thread[NamedThreadDetached], tid["
            + std::to_string(tid) + "], priority[120], stack size[" + std::to_string(real.stack) + "]")));
}

// Each body is let go only just before its handle goes: without the join the
// handle would be gone before the body has come to its end.
TEST_F(NamedThreadTest, JoinsTheThreadWhenTheHandleGoesOrIsReplaced)
{
    std::atomic<int> ended { 0 };
    std::promise<void> goFirst;
    std::promise<void> goSecond;
    auto body = [&ended](std::shared_future<void> gate) {
        return [&ended, gate] {
            gate.wait();
            for (int i = 0; i < 1000; ++i)
                std::this_thread::yield();
            ++ended;
        };
    };
    {
        NamedThread first("NamedThreadFirst", LogCat::Misc, body(goFirst.get_future().share()));
        NamedThread second("NamedThreadSecond", LogCat::Misc, body(goSecond.get_future().share()));
        goFirst.set_value();
        first = std::move(second);
        EXPECT_EQ(ended.load(), 1);
        EXPECT_FALSE(second.started());
        goSecond.set_value();
    }
    EXPECT_EQ(ended.load(), 2);
    NamedThread none;
    none.join();
    EXPECT_FALSE(none.started());
}

} // namespace
