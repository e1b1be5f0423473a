#include "ui/panel/MouseRouter.h"

#include "event/ChannelDispatcher.h"

MouseRouter::MouseRouter(ChannelDispatcher& channels)
    : m_channels(channels)
{
    m_channels.registerRouter(this, c_port);
    updateFeedback();
}

MouseRouter::~MouseRouter()
{
    m_channels.unregisterRouter(this, c_port);
}

void MouseRouter::channelInput(uint16_t port, uint16_t channel, int state, VORPNotification* /*source*/)
{
    if (port != c_port || channel < c_noButtonChannel || channel > c_lastChannel)
        return;
    switch (channel) {
    case 300:
        m_mode.store(0);
        break;
    case 301:
        m_mode.store(1);
        break;
    case 302:
        m_mode.store(2);
        break;
    case 303:
        m_mode.store(4);
        break;
    case c_doubleClickChannel:
        // A press toggles; the release of the same touch leaves the latch.
        if (state != 0)
            m_doubleClick.store(m_doubleClick.load() == 0 ? 1 : 0);
        break;
    default:
        break;
    }
    updateFeedback();
}

void MouseRouter::updateFeedback()
{
    const uint32_t mode = m_mode.load();
    m_channels.setChannel(c_port, 300, mode == 0, nullptr);
    m_channels.setChannel(c_port, 301, mode == 1, nullptr);
    m_channels.setChannel(c_port, 302, mode == 2, nullptr);
    m_channels.setChannel(c_port, 303, mode == 4, nullptr);
    m_channels.setChannel(c_port, c_doubleClickChannel, m_doubleClick.load(), nullptr);
}

uint8_t MouseRouter::consumeLatch()
{
    uint8_t latch = m_doubleClick.exchange(0);
    updateFeedback();
    return latch;
}
