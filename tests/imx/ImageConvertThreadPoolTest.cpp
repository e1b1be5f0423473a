#include "imx/ImageConvertThreadPool.h"
#include "support/Eventually.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// A conversion job that runs until the test opens the gate.
class Gate {
public:
    void open()
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    void pass()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_open; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
};

struct Job {
    Gate* gate = nullptr;
    std::atomic<int> runs { 0 };
    std::atomic<bool> running { false };
};

std::atomic<int> s_nullJobs { 0 };
std::atomic<int> s_running { 0 };

void runJob(C2dImage* image)
{
    if (image == nullptr) {
        ++s_nullJobs;
        return;
    }
    auto* job = reinterpret_cast<Job*>(image);
    ++s_running;
    job->running = true;
    if (job->gate != nullptr)
        job->gate->pass();
    ++job->runs;
    job->running = false;
    --s_running;
}

C2dImage* asImage(Job& job)
{
    return reinterpret_cast<C2dImage*>(&job);
}

class ConvertPool : public ::testing::Test {
protected:
    void TearDown() override
    {
        gate.open();
        pool.reset();
        EXPECT_EQ(s_running, 0);
    }
    // Ten jobs that hold every worker the pool may have until the gate opens.
    void occupyAllWorkers()
    {
        for (Job& job : busy) {
            job.gate = &gate;
            pool->queue(asImage(job));
        }
        ASSERT_TRUE(eventually([] { return s_running == 10; }));
    }

    Gate gate;
    std::vector<Job> busy = std::vector<Job>(ImageConvertThreadPool::c_maxThreads);
    std::unique_ptr<ImageConvertThreadPool> pool = std::make_unique<ImageConvertThreadPool>(&runJob);
};

TEST_F(ConvertPool, StartsWithFiveWorkers)
{
    EXPECT_EQ(pool->threadCount(), 5);
    EXPECT_TRUE(eventually([&] { return pool->idleCount() == 5; }));
}

TEST_F(ConvertPool, GrowsToTenUnderLoadAndShrinksBackToFive)
{
    ASSERT_TRUE(eventually([&] { return pool->idleCount() == 5; }));
    std::vector<Job> jobs(12);
    for (Job& job : jobs) {
        job.gate = &gate;
        pool->queue(asImage(job));
    }
    EXPECT_EQ(pool->threadCount(), 10);
    EXPECT_TRUE(eventually([&] { return s_running == 10; }));
    EXPECT_EQ(pool->pendingCount(), 2);
    gate.open();
    ASSERT_TRUE(eventually([&] {
        int done = 0;
        for (Job& job : jobs)
            done += job.runs;
        return done == 12;
    }));
    EXPECT_TRUE(eventually([&] { return pool->threadCount() == 5; }));
}

TEST_F(ConvertPool, AJobPendingTwiceIsQueuedOnce)
{
    occupyAllWorkers();
    Job waiting;
    pool->queue(asImage(waiting));
    pool->queue(asImage(waiting));
    EXPECT_EQ(pool->pendingCount(), 1);
    gate.open();
    ASSERT_TRUE(eventually([&] { return waiting.runs == 1 && pool->pendingCount() == 0; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(waiting.runs, 1);
}

TEST_F(ConvertPool, RemoveWithdrawsOnlyPendingJobs)
{
    occupyAllWorkers();
    Job pending;
    pool->queue(asImage(pending));
    EXPECT_EQ(pool->remove(asImage(busy[0])), 0); // a worker holds it
    EXPECT_EQ(pool->remove(asImage(pending)), 1);
    EXPECT_EQ(pool->remove(asImage(pending)), 0);
    gate.open();
    ASSERT_TRUE(eventually([&] { return s_running == 0; }));
    EXPECT_EQ(pending.runs, 0);
}

TEST_F(ConvertPool, ANullJobReachesTheWorkFunction)
{
    const int before = s_nullJobs;
    pool->queue(nullptr);
    EXPECT_TRUE(eventually([&] { return s_nullJobs == before + 1; }));
}

TEST_F(ConvertPool, DestructorWaitsForBusyWorkersAndDropsPendingJobs)
{
    occupyAllWorkers();
    Job pending;
    pool->queue(asImage(pending));
    std::atomic<bool> gone { false };
    std::thread destroyer([&] {
        pool.reset();
        gone = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(gone.load());
    gate.open();
    destroyer.join();
    EXPECT_EQ(s_running, 0);
    EXPECT_EQ(pending.runs, 0);
    for (Job& job : busy)
        EXPECT_EQ(job.runs, 1);
}

TEST(C2dImageConvert, RunsTheInstalledConversionForRealImagesOnly)
{
    static std::atomic<int> converted { 0 };
    c2dSetImageConvertFunction([](C2dImage*) { ++converted; });
    c2dImageConvertThreadFunction(nullptr);
    Job job;
    c2dImageConvertThreadFunction(asImage(job));
    c2dSetImageConvertFunction(nullptr);
    c2dImageConvertThreadFunction(asImage(job));
    EXPECT_EQ(converted, 1);
}

} // namespace
