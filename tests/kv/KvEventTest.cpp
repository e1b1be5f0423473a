#include "kv/KvEvent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST(Event, SignalBeforeWaitReleasesOneWait)
{
    KvEvent e;
    ASSERT_EQ(kvEventInit(&e), 0);
    kvEventSignal(&e);
    kvEventSignal(&e); // not counted beyond one
    kvEventWait(&e);
    EXPECT_FALSE(e.signalled);
    kvEventDestroy(&e);
}

TEST(Event, OneSignalReleasesOneWaiter)
{
    KvEvent go, done;
    kvEventInit(&go);
    kvEventInit(&done);
    std::atomic<int> rounds { 0 };
    std::thread worker([&] {
        for (int i = 0; i < 100; ++i) {
            kvEventWait(&go);
            ++rounds;
            kvEventSignal(&done);
        }
    });
    for (int i = 0; i < 100; ++i) {
        kvEventSignal(&go);
        kvEventWait(&done);
        EXPECT_EQ(rounds, i + 1);
    }
    worker.join();
    kvEventDestroy(&go);
    kvEventDestroy(&done);
}

TEST(Event, MutexWrappersPassResults)
{
    pthread_mutex_t m;
    EXPECT_EQ(kvPthreadMutexInit(&m), 0);
    EXPECT_EQ(kvPthreadMutexLock(&m), 0);
    EXPECT_EQ(kvPthreadMutexUnlock(&m), 0);
    EXPECT_EQ(kvPthreadMutexDestroy(&m), 0);
}
