#include "base/ThreadInfo.h"
#include "kv/CKvThread.h"
#include "kv/KvSem.h"
#include "support/LineCollector.h"
#include "support/TempSysRoot.h"

#include <gmock/gmock.h>
#include <pthread.h>

namespace {

struct OptionRow {
    const char* name;
    const char* thread;
    int priority;
    uint32_t stackSize;
    const char* optionName;
    friend void PrintTo(const OptionRow& row, std::ostream* os) { *os << row.name; }
};

class ThreadInfoOption : public ::testing::TestWithParam<OptionRow> { };

TEST_P(ThreadInfoOption, BuiltInTable)
{
    const ThreadOption& o = ThreadInfo::instance()->getOption(GetParam().thread);
    EXPECT_EQ(o.priority(), GetParam().priority);
    EXPECT_EQ(o.stackSize(), GetParam().stackSize);
    EXPECT_EQ(o.name(), GetParam().optionName);
}

INSTANTIATE_TEST_SUITE_P(Rows, ThreadInfoOption,
    ::testing::Values(OptionRow { "Platform", "PHAL", 150, 10000, "PHAL" },
        OptionRow { "MessageManager", "VORPMessageManager", 101, 15000, "VORPMessageManager" },
        OptionRow { "TelnetCleanup", "TelnetCleanup", 54, 10000, "TelnetCleanup" },
        OptionRow { "InheritingName", "EventLoop", -1, 0, "EventLoop" },
        OptionRow { "UnknownNameGetsDefault", "NoSuchThread", -1, 0, "Default" },
        OptionRow { "LookupIsCaseSensitive", "phal", -1, 0, "Default" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ThreadInfo, HoldsTheBuiltInRowsAndChangesOnlyWhatItIsTold)
{
    ThreadInfo* t = ThreadInfo::instance();
    EXPECT_GE(t->size(), 53u);
    EXPECT_TRUE(t->setOption("TimerThread", 120, 0));
    EXPECT_EQ(t->getPriority("TimerThread"), 120);
    EXPECT_FALSE(t->setOption(std::string("BrandNewThread"), 7, 2048));
    EXPECT_EQ(t->getStackSize("BrandNewThread"), 2048u);
    t->addOption("PHAL", 1, 1);
    EXPECT_EQ(t->getPriority("PHAL"), 150);
    t->setOption("TimerThread", -1, 0);
}

TEST(ThreadInfo, DumpIsSilentAtStartUpAndListsEveryEntryInNameOrder)
{
    ThreadInfo* t = ThreadInfo::instance();
    LineCollector lines;
    t->dumpThreadInfo();
    EXPECT_TRUE(lines.with("dumpThreadInfo").empty());
    Logger::Instance()->Enable("phal");
    t->dumpThreadInfo();
    kvLogSetLevel(Logger::Instance()->categoryLogger(LogCat::Phal), 2);
    std::vector<std::string> dump = lines.with("ThreadInfo::dumpThreadInfo: Thread[");
    ASSERT_EQ(dump.size(), t->size());
    EXPECT_THAT(dump.front(),
        testing::HasSubstr("(zev.phal/info) ThreadInfo::dumpThreadInfo: Thread[AvriEnqueue], "
                           "priority[-1], stack size[0]"));
    EXPECT_THAT(dump.back(), testing::HasSubstr("Thread[tSrfbServer]"));
    std::vector<std::string> names;
    for (const std::string& line : dump) {
        size_t from = line.find("Thread[") + 7;
        names.push_back(line.substr(from, line.find(']', from) - from));
    }
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
}

class ThreadInfoSpawn : public SysRootTest { };

// Tells the size of the stack the thread runs on, then lets the test go on.
int release(KvArg sem, KvArg stack, KvArg, KvArg, KvArg, KvArg, KvArg, KvArg, KvArg, KvArg)
{
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
        pthread_attr_getstacksize(&attr, reinterpret_cast<size_t*>(stack));
        pthread_attr_destroy(&attr);
    }
    kvSemGive(reinterpret_cast<KvSem*>(sem));
    return 0;
}

// A detached thread runs on the platform's default stack, which the line says.
TEST_F(ThreadInfoSpawn, SpawnsWithTheOptionOfItsNameAndSaysSo)
{
    Logger::Instance()->Enable("misc");
    LineCollector lines;
    KvSem* ran = kvSemCreate(0);
    size_t stack = 0;
    KvTid tid = ThreadInfo::instance()->spawnThread(
        "EventLoop", LogCat::Misc, release, reinterpret_cast<KvArg>(ran), reinterpret_cast<KvArg>(&stack));
    EXPECT_EQ(kvSemTake(ran, 10000), 0);
    kvSemDelete(ran);
    EXPECT_GT(stack, 0u);
    kvLogSetLevel(Logger::Instance()->categoryLogger(LogCat::Misc), 2);
    EXPECT_THAT(lines.with("Started thread"),
        testing::ElementsAre(testing::HasSubstr("(zev.misc/info) Started thread[EventLoop], tid[" + std::to_string(tid)
            + "], priority[-1], stack size[" + std::to_string(stack) + "]")));
}

} // namespace
