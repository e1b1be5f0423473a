/*
 * Exercises a read/write lock by letting one thread hold it while others try to enter, then
 * checking who gets in and in what order. Blocking is shown by a short pause after which a task is
 * still unfinished, and progress by polling until it is done. Atomic flags carry the observations
 * between threads and step the longer scenarios forward. Locks held by the test's own thread must
 * be released before a blocked task goes out of scope, because its destructor joins.
 */
#include "kv/KvReadWrite.h"
#include "support/KvTestUtil.h"
#include "support/TempSysRoot.h"

#include <vector>

namespace {

class KvReadWriteTest : public SysRootTest {
protected:
    // Tasks are locals of the test body, so their threads have been joined by the time the lock is
    // deleted here.
    void TearDown() override { kvReadWriteDelete(rw); }

    // Runs fn on a thread of its own; done() tells whether it has finished.
    class Task {
    public:
        template <class Fn>
        explicit Task(Fn fn)
            : m_thread([this, fn] {
                fn();
                m_done = true;
            })
        {
        }
        ~Task() { m_thread.join(); }
        bool done() const { return m_done; }
        // Polls the flag without joining, so a task that stays blocked shows up as false here; the
        // join is left to the destructor.
        bool finishes() const
        {
            return eventually([this] { return m_done.load(); });
        }

    private:
        // Must stay declared before m_thread: members are initialised in declaration order, and
        // the thread writes this flag as soon as it has run fn.
        std::atomic<bool> m_done { false };
        std::thread m_thread;
    };

    // Long enough for a blocked thread to show that it stays blocked.
    static void settle() { std::this_thread::sleep_for(std::chrono::milliseconds(30)); }

    KvReadWrite* rw = kvReadWriteCreate();
};

TEST_F(KvReadWriteTest, WriterWaitsForAReaderAndProceedsWhenItLeaves)
{
    ASSERT_EQ(kvReadLock(rw), 0);
    Task writer([this] {
        kvWriteLock(rw);
        kvWriteUnlock(rw);
    });
    // A task that is slow to start is also not done, so a loaded machine cannot make the check
    // after this pause fail.
    settle();
    EXPECT_FALSE(writer.done());
    EXPECT_EQ(kvReadUnlock(rw), 0);
    EXPECT_TRUE(writer.finishes());
}

TEST_F(KvReadWriteTest, WritersGoFirstButAHolderReentersFreely)
{
    std::atomic<bool> holding { false };
    std::atomic<bool> reenter { false };
    std::atomic<bool> releaseAll { false };
    // 0 means not tried yet, 1 granted, -1 refused; the wait for a non-zero value therefore ends
    // on either outcome.
    std::atomic<int> reentered { 0 };
    Task holder([&] {
        kvReadLock(rw);
        holding = true;
        eventually([&] { return reenter.load(); });
        reentered = kvReadLock(rw) == 0 ? 1 : -1; // writers wait now, but this thread holds a read lock
        kvReadUnlock(rw);
        eventually([&] { return releaseAll.load(); });
        kvReadUnlock(rw);
    });
    ASSERT_TRUE(eventually([&] { return holding.load(); }));
    std::atomic<bool> writing { false };
    Task writer([&] {
        kvWriteLock(rw);
        writing = true;
        // Keeps writing true for a while, so that a reader admitted alongside the writer would see
        // it.
        settle();
        writing = false;
        kvWriteUnlock(rw);
    });
    // The writer has to be queued before the late reader starts and the holder reenters, otherwise
    // neither would meet a waiting writer.
    ASSERT_TRUE(eventually([this] { return kvWriteLockWaiters(rw) == 1; }));
    std::atomic<bool> readerInWhileWriting { false };
    Task lateReader([&] {
        kvReadLock(rw);
        readerInWhileWriting = writing.load();
        kvReadUnlock(rw);
    });
    reenter = true;
    EXPECT_TRUE(eventually([&] { return reentered.load() != 0; }));
    EXPECT_EQ(reentered, 1);
    settle();
    EXPECT_FALSE(lateReader.done()); // behind the waiting writer
    releaseAll = true;
    EXPECT_TRUE(holder.finishes());
    EXPECT_TRUE(writer.finishes());
    EXPECT_TRUE(lateReader.finishes());
    EXPECT_FALSE(readerInWhileWriting);
}

TEST_F(KvReadWriteTest, NewReaderWaitsBehindAWaitingWriter)
{
    ASSERT_EQ(kvReadLock(rw), 0);
    std::atomic<bool> writerOut { false };
    Task writer([&] {
        kvWriteLock(rw);
        // Delays the flag so that a reader let in too early would still read false; it is set
        // before the unlock, so a reader admitted afterwards reads true.
        settle();
        writerOut = true;
        kvWriteUnlock(rw);
    });
    ASSERT_TRUE(eventually([this] { return kvWriteLockWaiters(rw) == 1; }));
    std::atomic<bool> readerSawWriterDone { false };
    Task reader([&] {
        kvReadLock(rw);
        readerSawWriterDone = writerOut.load();
        kvReadUnlock(rw);
    });
    settle();
    EXPECT_FALSE(reader.done());
    EXPECT_EQ(kvReadUnlock(rw), 0);
    EXPECT_TRUE(writer.finishes());
    EXPECT_TRUE(reader.finishes());
    EXPECT_TRUE(readerSawWriterDone);
}

TEST_F(KvReadWriteTest, WriterIsRecursiveAndMayRead)
{
    ASSERT_EQ(kvWriteLock(rw), 0);
    EXPECT_EQ(kvWriteLock(rw), 0);
    EXPECT_EQ(kvReadLock(rw), 0);
    EXPECT_EQ(kvReadUnlock(rw), 0);
    // Two write holds and one read hold were taken; after this one write hold remains, which keeps
    // the other thread out.
    EXPECT_EQ(kvWriteUnlock(rw), 0);
    Task other([this] {
        kvReadLock(rw);
        kvReadUnlock(rw);
    });
    settle();
    EXPECT_FALSE(other.done()); // still held once
    EXPECT_EQ(kvWriteUnlock(rw), 0);
    EXPECT_TRUE(other.finishes());
}

TEST_F(KvReadWriteTest, LoneReaderTakesTheWriteLock)
{
    ASSERT_EQ(kvReadLock(rw), 0);
    // The caller's own read hold must not count against it, or this call would wait for a reader
    // that cannot leave.
    EXPECT_EQ(kvWriteLock(rw), 0);
    EXPECT_EQ(kvWriteUnlock(rw), 0);
    EXPECT_EQ(kvReadUnlock(rw), 0);
}

TEST_F(KvReadWriteTest, UnlockWithoutHoldingFails)
{
    EXPECT_EQ(kvReadUnlock(rw), -1);
    EXPECT_EQ(kvWriteUnlock(rw), -1);
    ASSERT_EQ(kvWriteLock(rw), 0);
    // Starts at 0, the success value, so the -1 expected below can only come from the refused
    // unlock.
    int rc = 0;
    std::thread([&] { rc = kvWriteUnlock(rw); }).join();
    EXPECT_EQ(rc, -1);
    EXPECT_EQ(kvWriteUnlock(rw), 0);
}

TEST_F(KvReadWriteTest, MoreReadersThanPlacesWaitTheirTurn)
{
    // Six more than the 20 that may be inside at once.
    constexpr int readers = 26;
    std::atomic<int> inside { 0 };
    std::atomic<int> most { 0 };
    std::atomic<int> finished { 0 };
    std::vector<std::thread> threads;
    for (int i = 0; i < readers; ++i)
        threads.emplace_back([&] {
            kvReadLock(rw);
            int now = ++inside;
            int seen = most.load();
            // Raises the maximum without losing a larger one. With now 5 and seen 3, if another
            // thread stores 6 first, the failed exchange reloads seen as 6 and the loop ends.
            while (now > seen && !most.compare_exchange_weak(seen, now)) { }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            // Counted out while the lock is still held; after the unlock, a successor could be
            // counted in first and make 20 holders look like 21.
            --inside;
            kvReadUnlock(rw);
            ++finished;
        });
    EXPECT_TRUE(eventually([&] { return finished.load() == readers; }));
    for (auto& t : threads)
        t.join();
    EXPECT_LE(most, 20);
}

} // namespace
