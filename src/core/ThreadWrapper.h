// One worker thread of a pool. Between jobs it parks on its go event; the pool
// hands it a job by storing the item and signalling go, but only after the
// worker has signalled its parked event, so neither side can miss the other
// (both events remember one signal until it is waited for).
//
// The worker owns itself: it deletes its wrapper when it ends, and then tells
// the pool, which is the last thing it touches. So its thread is detached:
// nobody joins it.
#pragma once

#include "base/NamedThread.h"
#include "kv/KvEvent.h"

template <class T> class ThreadWrapper {
public:
    enum WorkAnswer : int { GotWork = 0, Parked = 1, End = 2 };

    class Owner {
    public:
        // GotWork (the item was stored with setItem), Parked (the worker is in
        // the idle list: wait for go) or End.
        virtual int getWork(ThreadWrapper* worker) = 0;
        virtual void work(T item) = 0;
        // The worker has gone; nothing of it remains.
        virtual void workerEnded() = 0;

    protected:
        ~Owner() = default;
    };

    explicit ThreadWrapper(Owner* owner)
        : m_owner(owner)
    {
        kvEventInit(&m_parked);
        kvEventInit(&m_go);
    }
    ~ThreadWrapper()
    {
        kvEventDestroy(&m_parked);
        kvEventDestroy(&m_go);
    }
    ThreadWrapper(const ThreadWrapper&) = delete;
    ThreadWrapper& operator=(const ThreadWrapper&) = delete;

    // Starts the thread with the option row optionName (null: the row of its
    // name); on failure the wrapper is still the caller's to delete.
    bool start(const char* name, const char* optionName, int category)
    {
        return NamedThread::startDetached(name, optionName, category, [this] { loop(); }) != KV_NO_THREAD;
    }

    // For the pool: the item under its lock in getWork, or after waitParked.
    void setItem(T item) { m_item = item; }
    // Returns once the worker really waits for go.
    void waitParked() { kvEventWait(&m_parked); }
    void go() { kvEventSignal(&m_go); }
    // After waitParked: the worker ends instead of taking an item.
    void stop()
    {
        m_stop = true;
        kvEventSignal(&m_go);
    }
    int processedCount() const { return m_processed; }

private:
    void loop()
    {
        for (;;) {
            int answer = m_owner->getWork(this);
            if (answer == End)
                break;
            if (answer == Parked) {
                kvEventSignal(&m_parked);
                kvEventWait(&m_go);
                if (m_stop)
                    break;
            }
            m_owner->work(m_item);
            m_item = T {};
            ++m_processed;
        }
        Owner* owner = m_owner;
        delete this;
        owner->workerEnded();
    }

    T m_item {};
    Owner* m_owner;
    KvEvent m_parked;
    KvEvent m_go;
    int m_processed = 0;
    bool m_stop = false;
};
