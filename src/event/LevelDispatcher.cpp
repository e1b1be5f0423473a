#include "event/LevelDispatcher.h"

#include "event/ChannelDispatcher.h"
#include "event/Router.h"
#include "event/VORPNotification.h"

LevelDispatcher* LevelDispatcher::m_LevelDispatcherInstance = nullptr;

LevelDispatcher* LevelDispatcher::getInstance()
{
    static LevelDispatcher* const instance = m_LevelDispatcherInstance
        = new LevelDispatcher(*ChannelDispatcher::getInstance());
    return instance;
}

LevelDispatcher::LevelDispatcher(ChannelDispatcher& channels)
    : PortDataDispatcher(c_texts)
    , m_channels(channels)
{
}

void LevelDispatcher::setLevelCount(uint16_t port, uint16_t count)
{
    setCountOf(port, count);
}

int LevelDispatcher::registerLevel(
    VORPNotification* element, uint16_t port, uint16_t level, uint8_t paramCount, const uint32_t* params)
{
    LockSiteLocker dispatcherLock(dispatcherMutex(), c_mutexSite);
    {
        LockSiteLocker lock(kindLock(), kindSite());
        LevelPortData* data = addPort(port);
        if (!data || !data->AddLevel(level, element, paramCount, params))
            return 0;
    }
    Dispatcher::registerElement(element, port, level);
    return 0;
}

int LevelDispatcher::unregisterElement(VORPNotification* element, uint16_t port, uint16_t level)
{
    LockSiteLocker dispatcherLock(dispatcherMutex(), c_mutexSite);
    {
        LockSiteLocker lock(kindLock(), kindSite());
        if (LevelPortData* data = portDataLocked(port))
            data->removeLevel(level, element);
    }
    removeElements(elementKey(port, level), element);
    return 0;
}

int LevelDispatcher::sendLevel(uint16_t port, uint16_t level, const nVariant* value, VORPNotification* source)
{
    if (!value)
        return 0;
    const nVariant sent = *value;
    // Held to the end, so that the routers and the store see concurrent
    // sends of one level in the same order.
    LockSiteLocker dispatcherLock(dispatcherMutex(), c_mutexSite);
    callElements(elementKey(port, level), [&](VORPNotification* element) {
        if (element == source)
            return;
        element->levelPending(port, level);
        element->levelValue(port, level, &sent);
    });
    const uint16_t proxy = getProxyPort();
    if (proxy != 0 && port == 0)
        callRouters(proxy, [&](Router* router) {
            router->levelInput(proxy, level, &sent, source);
            return 0;
        });
    callRouters(port, [&](Router* router) {
        router->levelInput(port, level, &sent, source);
        return 0;
    });
    return setLevelValue(port, level, &sent, true);
}

int LevelDispatcher::setLevelValue(uint16_t port, uint16_t level, const nVariant* value, bool notify)
{
    if (!value)
        return 0;
    // The dispatcher mutex too: the listeners told may call back in.
    LockSiteLocker dispatcherLock(dispatcherMutex(), c_mutexSite);
    LockSiteLocker lock(kindLock(), kindSite());
    if (LevelPortData* data = portDataLocked(port))
        data->setValue(port, level, *value, notify);
    return 0;
}

int LevelDispatcher::getLevelValue(uint16_t port, uint16_t level, nVariant* out)
{
    LevelPortData* data = getPortData(port);
    return data && data->getValue(level, out) ? 0 : -1;
}

uint32_t LevelDispatcher::getLevelParams(uint16_t port, uint16_t level, uint32_t* out)
{
    LevelPortData* data = getPortData(port);
    return data ? data->getParams(level, out) : 0;
}

uint16_t LevelDispatcher::getHighestLevel(uint16_t port)
{
    return highestOf(port);
}

int LevelDispatcher::clearAllLevels(int exceptPort)
{
    const uint16_t proxy = getProxyPort();
    forEachPort(m_channels.getPortCount(), exceptPort, proxy != 0 ? proxy : -1,
        [](uint16_t port, LevelPortData* data) { data->clearAll(port); });
    return 0;
}
