#include "event/ChannelPortData.h"

#include "base/Logger.h"
#include "event/VORPNotification.h"

ChannelPortData::ChannelPortData(int port)
    : PortData(port, c_lockSite)
{
    if (!m_entries.ok())
        Logger::Instance()->Log(LogCat::Dispatcher, LogLevel::Fatal, "Out of memory in ChannelPortData constructor");
}

ChannelEntry* ChannelPortData::AddChannel(uint16_t channel, VORPNotification* listener)
{
    LockSiteLocker lock(m_lock.get(), m_site);
    const ChannelEntry* sibling = nullptr;
    ChannelEntry* entry = m_entries.add(channel, &sibling);
    if (!entry) {
        Logger::Instance()->Log(LogCat::Dispatcher, LogLevel::Fatal, "Out of memory in ChannelPortData AddChannel");
        return nullptr;
    }
    entry->listener = listener;
    if (sibling && sibling->state) {
        entry->state = 1;
        if (listener)
            listener->channelState(static_cast<uint16_t>(m_port), channel, 1);
    }
    return entry;
}

int ChannelPortData::getState(uint16_t channel)
{
    LockSiteLocker lock(m_lock.get(), m_site);
    const ChannelEntry* entry = m_entries.first(channel);
    return entry ? entry->state : -1;
}

void ChannelPortData::setState(uint16_t port, uint16_t channel, int state)
{
    const uint8_t on = state ? 1 : 0;
    LockSiteLocker lock(m_lock.get(), m_site);
    m_entries.walk(channel, [&](ChannelEntry& entry) {
        if (entry.state == on)
            return;
        entry.state = on;
        if (entry.listener)
            entry.listener->channelState(port, channel, on);
    });
}

void ChannelPortData::clearAll(uint16_t port)
{
    forEachNumber([&](uint16_t channel) { setState(port, channel, 0); });
}
