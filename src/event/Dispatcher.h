// Port dispatch: between panel elements (button models, the command parser)
// and the places their traffic goes (the control link, the setup pages and
// other local handlers) stand five process-wide dispatchers, one per kind of
// traffic: channels, levels, strings and commands, addresses, communication
// events. Elements are VORPNotifications, reached when something arrives for
// them; routers are the outbound side of a port, called when an element sends.
// Neither side knows the other.
//
// This base keeps what every dispatcher shares: a multimap of elements keyed
// by (port << 16) + id, a multimap of routers per port (equal keys keep their
// registration order), the proxy port and the dispatcher mutex.
//
// Proxy port: the manufacturing test names one port P on the channel, level,
// string/command and address dispatchers, through which port 0 (the setup
// pages) becomes reachable from the master. 0 means none.
//
// Locks. Every dispatcher mutex, dispatcher-kind lock and port-data lock is a
// recursive KvMutex. An operation that needs more than one takes them in the
// order
//     dispatcher mutex  ->  the dispatcher kind's own lock  ->  port data lock
// and one that needs only later ones may take those alone. Routers and
// elements are called with these locks held, which keeps notifications in the
// order the states were stored; since the locks are recursive a router or an
// element may call back into the same dispatcher, register and unregister
// included: a walk in progress then skips what was removed and never touches
// a freed entry. So that such a call keeps the order, every operation that
// calls out takes the dispatcher mutex first, also where it needs no more
// than the later locks for itself. Calling into a second dispatcher from inside a notification
// is fine in one direction only: two threads doing it in opposite directions
// would take two dispatchers' locks in opposite orders.
#pragma once

#include "base/GfAlloc.h"
#include "event/LockSite.h"
#include "kv/KvLockPtr.h"

#include <atomic>
#include <cstdint>
#include <map>

class Router;
class VORPNotification;

class Dispatcher {
public:
    Dispatcher();
    virtual ~Dispatcher();
    Dispatcher(const Dispatcher&) = delete;
    Dispatcher& operator=(const Dispatcher&) = delete;

    // Adds the element under (port, id); nothing for id 0 or a null element.
    // Twice gives two entries. Returns 0.
    virtual int registerElement(VORPNotification* element, uint16_t port, uint16_t id);
    // Nothing for a null router; twice gives two entries. Returns 0.
    virtual int registerRouter(Router* router, uint16_t port);
    // The first entry under (port, id) that holds the element. Returns 0.
    virtual int unregisterElement(VORPNotification* element, uint16_t port, uint16_t id);
    // The first entry of the port that holds the router. Returns 0.
    virtual int unregisterRouter(Router* router, uint16_t port);
    virtual uint16_t getProxyPort();
    virtual void setProxyPort(uint16_t port);

    static int32_t elementKey(uint16_t port, uint16_t id)
    {
        return static_cast<int32_t>((static_cast<uint32_t>(port) << 16) | id);
    }

protected:
    static constexpr LockSite c_mutexSite { "src/event/Dispatcher", 58, "void Dispatcher::takeMutexData()" };

    // Calls call(router) for every router of the port in registration order,
    // under the dispatcher mutex; -1 when any answered -1, else 0. Every
    // router is called in any case. A router registered from inside a call
    // may get that call too.
    template <class Call> int callRouters(uint16_t port, Call&& call)
    {
        LockSiteLocker lock(m_mutex.get(), c_mutexSite);
        Walk walk(*this);
        int result = 0;
        // The key is checked at every step: nodes inserted meanwhile may lie
        // between this port's last node and any end taken beforehand.
        for (auto it = m_routers.lower_bound(port); it != m_routers.end() && it->first == port; ++it)
            if (Router* router = it->second)
                if (call(router) == -1)
                    result = -1;
        return result;
    }

    // Calls call(element) for every element under key in registration order,
    // under the dispatcher mutex.
    template <class Call> void callElements(int32_t key, Call&& call)
    {
        LockSiteLocker lock(m_mutex.get(), c_mutexSite);
        Walk walk(*this);
        for (auto it = m_elements.lower_bound(key); it != m_elements.end() && it->first == key; ++it)
            if (VORPNotification* element = it->second)
                call(element);
    }

    // Removes every entry under key that holds element, or every entry of the
    // key for a null element.
    void removeElements(int32_t key, VORPNotification* element);

    KvMutex* dispatcherMutex() const { return m_mutex.get(); }

private:
    template <class V>
    using PortMap = std::multimap<int32_t, V, std::less<int32_t>, GfAlloc<std::pair<const int32_t, V>>>;

    // While a walk calls out, no node is erased under it: entries removed
    // meanwhile are only emptied, and erased when the outermost walk ends.
    class Walk {
    public:
        explicit Walk(Dispatcher& owner)
            : m_owner(owner)
        {
            ++m_owner.m_walkDepth;
        }
        ~Walk() { m_owner.endWalk(); }
        Walk(const Walk&) = delete;
        Walk& operator=(const Walk&) = delete;

    private:
        Dispatcher& m_owner;
    };

    template <class V> void removeEntry(PortMap<V>& map, typename PortMap<V>::iterator it);
    void endWalk();

    KvMutexPtr m_mutex;
    std::atomic<uint16_t> m_proxyPort { 0 };
    // Under the dispatcher mutex.
    PortMap<VORPNotification*> m_elements;
    PortMap<Router*> m_routers;
    int m_walkDepth = 0;
    int m_emptied = 0;
};
