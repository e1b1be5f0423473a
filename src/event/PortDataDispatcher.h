// What the channel and level dispatchers share: the port table of their port
// data under the dispatcher kind's own lock (the second in the dispatch lock
// order, Dispatcher.h). Port data, once made, lives as long as the dispatcher,
// so a pointer to it stays good without the lock.
#pragma once

#include "event/Dispatcher.h"
#include "event/PortTable.h"
#include "kv/KvLockPtr.h"

#include <cstdint>

template <class Data> class PortDataDispatcher : public Dispatcher {
public:
    struct Texts {
        LockSite site;
        const char* constructorFailed;
        const char* growFailed;
        const char* createFailed;
    };

    explicit PortDataDispatcher(const Texts& texts)
        : m_texts(texts)
        , m_lock(makeKvMutex())
    {
        if (!m_ports.ok())
            Logger::Instance()->Log(LogCat::Dispatcher, LogLevel::Fatal, "%s", m_texts.constructorFailed);
    }
    ~PortDataDispatcher() override = default;

    // The port's data, created and inserted in order when missing; null when
    // memory runs out.
    Data* addPort(uint16_t port)
    {
        LockSiteLocker lock(m_lock.get(), m_texts.site);
        return m_ports.add(port, m_texts.growFailed, m_texts.createFailed);
    }
    Data* getPortData(uint16_t port)
    {
        LockSiteLocker lock(m_lock.get(), m_texts.site);
        return m_ports.get(port);
    }

protected:
    // The highest number from 1 to the port's count with an entry.
    uint16_t highestOf(uint16_t port)
    {
        Data* data = getPortData(port);
        return data ? data->highest() : 0;
    }
    void setCountOf(uint16_t port, uint16_t count)
    {
        if (Data* data = addPort(port))
            data->setCount(count);
    }
    // fn(port, data) for every port from 0 to last that has data, except skip
    // and alsoSkip; under the dispatcher mutex too, since fn tells listeners
    // who may call back in.
    template <class Fn> void forEachPort(int last, int skip, int alsoSkip, Fn&& fn)
    {
        LockSiteLocker dispatcherLock(dispatcherMutex(), c_mutexSite);
        LockSiteLocker lock(m_lock.get(), m_texts.site);
        for (int port = 0; port <= last; ++port)
            if (port != skip && port != alsoSkip)
                if (Data* data = m_ports.get(static_cast<uint16_t>(port)))
                    fn(static_cast<uint16_t>(port), data);
    }

    KvMutex* kindLock() const { return m_lock.get(); }
    const LockSite& kindSite() const { return m_texts.site; }
    // Caller holds the kind's lock.
    Data* portDataLocked(uint16_t port) const { return m_ports.get(port); }

private:
    const Texts& m_texts;
    KvMutexPtr m_lock;
    PortTable<Data> m_ports;
};
