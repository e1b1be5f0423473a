// The hand-off latency of the message queue against a plain queue of a mutex,
// a condition variable and a deque: one message bounces between two threads,
// so each iteration is two hand-offs.
#include "kv/KvMsg.h"
#include "kv/KvMsgQueue.h"

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace {

class PlainQueue {
public:
    void add(KvMsg* msg)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_msgs.push_back(msg);
        }
        // Notifies after the lock is released, so the woken thread does not run into a mutex still
        // held here.
        m_cond.notify_one();
    }
    KvMsg* wait()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The predicate handles spurious wake-ups, and a message added before the wait began.
        m_cond.wait(lock, [&] { return !m_msgs.empty(); });
        KvMsg* msg = m_msgs.front();
        m_msgs.pop_front();
        return msg;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cond;
    std::deque<KvMsg*> m_msgs;
};

// Gives the queue the same two names as PlainOps, so one template measures both.
struct KvOps {
    KvMsgQueue q;
    void add(KvMsg* m) { q.addMsg(m); }
    KvMsg* wait() { return q.waitForMsg(); }
};

struct PlainOps {
    PlainQueue q;
    void add(KvMsg* m) { q.add(m); }
    KvMsg* wait() { return q.wait(); }
};

template <class Ops> void PingPong(benchmark::State& state)
{
    // One queue for each direction, so neither thread can take back the message it has just sent.
    Ops there, back;
    KvMsg msg(uint16_t(64));
    // Recognised by its address, not by its contents.
    KvMsg stop(uint16_t(1));
    std::thread echo([&] {
        for (;;) {
            KvMsg* m = there.wait();
            if (m == &stop)
                return;
            // A null from wait() is not passed on; both sides simply wait again.
            if (m)
                back.add(m);
        }
    });
    for (auto _ : state) {
        there.add(&msg);
        KvMsg* m;
        do
            m = back.wait();
        while (!m);
        benchmark::DoNotOptimize(m);
    }
    // Sent after the last message has come back. The join must precede the end of the function, as
    // the thread uses its locals.
    there.add(&stop);
    echo.join();
}

void KvMsgQueueHandOff(benchmark::State& s)
{
    PingPong<KvOps>(s);
}
void MutexCondQueueHandOff(benchmark::State& s)
{
    PingPong<PlainOps>(s);
}

} // namespace

BENCHMARK(KvMsgQueueHandOff)->UseRealTime();
BENCHMARK(MutexCondQueueHandOff)->UseRealTime();

BENCHMARK_MAIN();
