#include "event/ChannelDispatcher.h"

#include "event/Router.h"

ChannelDispatcher* ChannelDispatcher::m_ChannelDispatcherInstance = nullptr;

ChannelDispatcher* ChannelDispatcher::getInstance()
{
    static ChannelDispatcher* const instance = m_ChannelDispatcherInstance = new ChannelDispatcher();
    return instance;
}

ChannelDispatcher::ChannelDispatcher()
    : PortDataDispatcher(c_texts)
{
}

void ChannelDispatcher::setChannelCount(uint16_t port, uint16_t count)
{
    setCountOf(port, count);
}

int ChannelDispatcher::registerElement(VORPNotification* element, uint16_t port, uint16_t channel)
{
    if (!element)
        return 0;
    LockSiteLocker dispatcherLock(dispatcherMutex(), c_mutexSite);
    LockSiteLocker lock(kindLock(), kindSite());
    if (ChannelPortData* data = addPort(port))
        data->AddChannel(channel, element);
    return 0;
}

int ChannelDispatcher::unregisterElement(VORPNotification* element, uint16_t port, uint16_t channel)
{
    LockSiteLocker dispatcherLock(dispatcherMutex(), c_mutexSite);
    LockSiteLocker lock(kindLock(), kindSite());
    if (ChannelPortData* data = portDataLocked(port))
        data->removeChannel(channel, element);
    return 0;
}

int ChannelDispatcher::sendChannel(uint16_t port, uint16_t channel, int state, VORPNotification* source)
{
    callRouters(port, [&](Router* router) {
        router->channelInput(port, channel, state, source);
        return 0;
    });
    return 0;
}

int ChannelDispatcher::setChannel(uint16_t port, uint16_t channel, int state, VORPNotification* source)
{
    LockSiteLocker dispatcherLock(dispatcherMutex(), c_mutexSite);
    const uint16_t proxy = getProxyPort();
    if (proxy != 0 && port == 0)
        callRouters(proxy, [&](Router* router) {
            router->channelOutput(proxy, channel, state, source);
            return 0;
        });
    callRouters(port, [&](Router* router) {
        router->channelOutput(port, channel, state, source);
        return 0;
    });
    return setChannelState(port, channel, state);
}

int ChannelDispatcher::setChannelState(uint16_t port, uint16_t channel, int state)
{
    LockSiteLocker dispatcherLock(dispatcherMutex(), c_mutexSite);
    LockSiteLocker lock(kindLock(), kindSite());
    if (ChannelPortData* data = portDataLocked(port))
        data->setState(port, channel, state);
    return 0;
}

uint8_t ChannelDispatcher::getChannelState(uint16_t port, uint16_t channel)
{
    ChannelPortData* data = getPortData(port);
    return data && data->getState(channel) == 1 ? 1 : 0;
}

uint16_t ChannelDispatcher::getHighestChannel(uint16_t port)
{
    return highestOf(port);
}

int ChannelDispatcher::clearAllChannels(int exceptPort)
{
    forEachPort(
        getPortCount(), exceptPort, exceptPort, [](uint16_t port, ChannelPortData* data) { data->clearAll(port); });
    return 0;
}
