#include "event/Dispatcher.h"

#include "base/Logger.h"

#include <new>

Dispatcher::Dispatcher()
    : m_mutex(makeKvMutex())
{
}

Dispatcher::~Dispatcher()
{
    m_elements.clear();
    m_routers.clear();
}

int Dispatcher::registerElement(VORPNotification* element, uint16_t port, uint16_t id)
{
    if (id == 0 || !element)
        return 0;
    LockSiteLocker lock(m_mutex.get(), c_mutexSite);
    try {
        m_elements.emplace(elementKey(port, id), element);
    } catch (const std::bad_alloc&) {
        Logger::Instance()->Log(LogCat::Dispatcher, LogLevel::Fatal,
            "Dispatcher::registerElement Out of memory for port %d id %d", port, id);
    }
    return 0;
}

int Dispatcher::registerRouter(Router* router, uint16_t port)
{
    if (!router)
        return 0;
    LockSiteLocker lock(m_mutex.get(), c_mutexSite);
    try {
        m_routers.emplace(port, router);
    } catch (const std::bad_alloc&) {
        Logger::Instance()->Log(
            LogCat::Dispatcher, LogLevel::Fatal, "Dispatcher::registerRouter Out of memory for port %d", port);
    }
    return 0;
}

template <class V> void Dispatcher::removeEntry(PortMap<V>& map, typename PortMap<V>::iterator it)
{
    if (m_walkDepth == 0) {
        map.erase(it);
        return;
    }
    it->second = nullptr;
    ++m_emptied;
}

void Dispatcher::endWalk()
{
    if (--m_walkDepth > 0 || m_emptied == 0)
        return;
    std::erase_if(m_elements, [](const auto& entry) { return entry.second == nullptr; });
    std::erase_if(m_routers, [](const auto& entry) { return entry.second == nullptr; });
    m_emptied = 0;
}

int Dispatcher::unregisterElement(VORPNotification* element, uint16_t port, uint16_t id)
{
    if (!element)
        return 0;
    LockSiteLocker lock(m_mutex.get(), c_mutexSite);
    auto range = m_elements.equal_range(elementKey(port, id));
    for (auto it = range.first; it != range.second; ++it)
        if (it->second == element) {
            removeEntry(m_elements, it);
            break;
        }
    return 0;
}

int Dispatcher::unregisterRouter(Router* router, uint16_t port)
{
    if (!router)
        return 0;
    LockSiteLocker lock(m_mutex.get(), c_mutexSite);
    auto range = m_routers.equal_range(port);
    for (auto it = range.first; it != range.second; ++it)
        if (it->second == router) {
            removeEntry(m_routers, it);
            break;
        }
    return 0;
}

void Dispatcher::removeElements(int32_t key, VORPNotification* element)
{
    LockSiteLocker lock(m_mutex.get(), c_mutexSite);
    auto range = m_elements.equal_range(key);
    for (auto it = range.first; it != range.second;) {
        auto next = std::next(it);
        if (it->second && (!element || it->second == element))
            removeEntry(m_elements, it);
        it = next;
    }
}

uint16_t Dispatcher::getProxyPort()
{
    return m_proxyPort.load(std::memory_order_relaxed);
}

void Dispatcher::setProxyPort(uint16_t port)
{
    m_proxyPort.store(port, std::memory_order_relaxed);
    Logger::Instance()->Log(LogCat::Command, LogLevel::Diag, "Dispatcher::proxyPort: %d", port);
}
