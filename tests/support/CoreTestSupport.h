// Shared pieces of the application-core tests: a fixture that gives each test
// its own system root, a short time scale and a fresh application object;
// events and handlers that record what reached them; bounded waits.
#pragma once

#include "core/App.h"
#include "event/EventHandler.h"
#include "kv/kvTimeScale.h"
#include "support/Eventually.h"
#include "support/TempSysRoot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <set>
#include <string>
#include <thread>
#include <vector>

// The one long time-out of these tests; KV_TIME_SCALE does not touch it.
inline constexpr std::chrono::milliseconds c_testDeadline { 10000 };

// Counts its own deletions, so a test can see every event deleted once, and
// whether it was handled first.
class TestEvent : public Event {
public:
    struct Ledger {
        std::atomic<int> deleted { 0 };
        std::atomic<int> deletedUnhandled { 0 };
    };

    TestEvent(EventType type, Ledger* ledger, int poster = 0, int sequence = 0)
        : Event(type)
        , poster(poster)
        , sequence(sequence)
        , m_ledger(ledger)
    {
    }
    ~TestEvent() override
    {
        if (!m_ledger)
            return;
        if (!handled.load())
            m_ledger->deletedUnhandled.fetch_add(1);
        m_ledger->deleted.fetch_add(1);
    }

    const int poster;
    const int sequence;
    std::atomic<bool> handled { false };

private:
    Ledger* m_ledger;
};

// Records each event that reaches it and the thread it came on.
class RecordingHandler : public EventHandler {
public:
    struct Seen {
        Event::EventType type;
        int poster;
        int sequence;
    };

    explicit RecordingHandler(uint32_t mask = 0xFFFFFFFF)
        : EventHandler(Join::Later)
    {
        setEventMask(mask);
        joinRegistry();
    }
    ~RecordingHandler() override { leaveRegistry(); }

    void event(Event* event) override
    {
        {
            std::lock_guard lock(m_mutex);
            m_threads.insert(kvThreadSelf());
        }
        auto* test = dynamic_cast<TestEvent*>(event);
        if (test)
            test->handled.store(true);
        {
            std::lock_guard lock(m_mutex);
            m_seen.push_back({ event->getType(), test ? test->poster : -1, test ? test->sequence : -1 });
        }
        count.fetch_add(1);
        if (onEvent)
            onEvent(event);
    }

    std::vector<Seen> seen()
    {
        std::lock_guard lock(m_mutex);
        return m_seen;
    }

    std::set<KvTid> threads()
    {
        std::lock_guard lock(m_mutex);
        return m_threads;
    }

    std::atomic<int> count { 0 };
    std::function<void(Event*)> onEvent;

private:
    std::mutex m_mutex;
    std::vector<Seen> m_seen;
    std::set<KvTid> m_threads;
};

class ScopedTimeScale {
public:
    explicit ScopedTimeScale(double scale)
        : m_previous(kvTimeScale())
    {
        kvTimeScaleSet(scale);
    }
    ~ScopedTimeScale() { kvTimeScaleSet(m_previous); }

private:
    double m_previous;
};

// Each test: its own system root (thread record, heartbeat file), nominal
// delays at a hundredth, and an application object of its own.
class AppTest : public SysRootTest {
protected:
    void startLoop() { ASSERT_TRUE(app->startEventLoopThread()); }
    void endLoop()
    {
        app->exitP7("test over");
        ASSERT_TRUE(app->waitForEventLoopEnd(c_testDeadline.count()));
    }

    ScopedTimeScale scale { 0.01 };
    TestEvent::Ledger ledger;
    std::unique_ptr<App> app = std::make_unique<App>();
};
