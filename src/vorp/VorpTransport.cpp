#include "vorp/VorpTransport.h"

#include "kv/kvLog.h"
#include "vorp/VorpBytes.h"
#include "vorp/VorpStackTransportInterface.h"
#include "vorp/VorpTransportListener.h"

#include "kv/KvMsg.h"
#include "kv/KvMutex.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr int c_eventSize = 7; // code, device, datum
}

VorpTransport::VorpTransport(const char* name)
    : m_log(kvLogGetLogger("comps.vorp.transport"))
    , m_swapMutex(makeKvMutex())
    , m_nameMutex(makeKvMutex())
{
    if (name)
        std::strncpy(m_name, name, c_nameSize);
    kvLogDebug(m_log, "VorpTransport::VorpTransport");
}

VorpTransport::~VorpTransport() { }

void VorpTransport::Connect()
{
    m_connect = true;
}

void VorpTransport::Disconnect()
{
    m_connect = false;
    m_connectAttempts = 0;
    m_disconnect = true;
}

void VorpTransport::setSystemNumber(uint16_t system)
{
    m_systemNumber = system;
}

void VorpTransport::setInterfaceName(const char* name)
{
    char next[c_nameSize + 1] = {};
    if (name)
        std::strncpy(next, name, c_nameSize);
    bool changed;
    {
        KvMutexLocker lock(m_nameMutex.get());
        changed = std::strcmp(next, m_interfaceName) != 0;
        std::memcpy(m_interfaceName, next, sizeof next);
    }
    if (changed)
        m_disconnect = true;
}

std::string VorpTransport::getInterfaceName()
{
    KvMutexLocker lock(m_nameMutex.get());
    return m_interfaceName;
}

void VorpTransport::setEnabled(bool available)
{
    if (m_available.exchange(available) != available)
        postEvent(VorpTransportEvent::Availability, available, 0);
}

void VorpTransport::addListener(VorpTransportListener* listener)
{
    // The stack registers itself as a listener when it takes the transport.
    if (auto* stack = dynamic_cast<VorpStackTransportInterface*>(listener))
        m_stack = stack;
    if (!m_listeners.empty() && m_listeners.back() == listener)
        return;
    m_listeners.push_back(listener);
}

void VorpTransport::removeListener(VorpTransportListener* listener)
{
    VorpStackTransportInterface* stack = m_stack;
    if (stack && dynamic_cast<VorpTransportListener*>(stack) == listener)
        m_stack = nullptr;
    std::erase(m_listeners, listener);
}

int VorpTransport::getRetryDelay()
{
    const uint32_t attempts = m_connectAttempts;
    if (attempts <= 10)
        return 2000;
    return attempts < 20 ? 4000 : 8000;
}

int VorpTransport::getSwapRetryDelay(int attemptsLeft)
{
    const int doublings = std::clamp(5 - attemptsLeft, 0, 16);
    return 250 << doublings;
}

void VorpTransport::fireConnectEvent()
{
    postEvent(VorpTransportEvent::Connection, m_connectStatus, 0);
}

void VorpTransport::deliverMessage(uint8_t* header, int length)
{
    if (VorpStackTransportInterface* stack = m_dataListener)
        stack->onMessageEvent(header, length);
}

void VorpTransport::postEvent(int code, uint32_t datum, uint16_t device)
{
    auto* event = new KvMsg(uint16_t(c_eventSize));
    auto* b = reinterpret_cast<uint8_t*>(event->getData());
    b[0] = uint8_t(code);
    vorp::put16(b + 1, device);
    vorp::put32(b + 3, datum);
    m_events.addMsg(event);
}

void VorpTransport::postTextEvent(int code, const char* text, uint16_t device)
{
    const size_t length = text ? strnlen(text, 0xFFFF - c_eventSize - 1) : 0;
    auto* event = new KvMsg(uint16_t(c_eventSize + length + 1));
    auto* b = reinterpret_cast<uint8_t*>(event->getData());
    b[0] = uint8_t(code);
    vorp::put16(b + 1, device);
    vorp::put32(b + 3, 0);
    if (length)
        std::memcpy(b + c_eventSize, text, length);
    b[c_eventSize + length] = 0;
    m_events.addMsg(event);
}

void VorpTransport::dispatchEvents()
{
    // Asking the size first keeps an empty queue from warning.
    while (m_events.size() > 0) {
        std::unique_ptr<KvMsg> event { m_events.getMsg(0) };
        if (!event)
            break;
        const auto* b = reinterpret_cast<const uint8_t*>(event->getData());
        const int code = b[0];
        const uint16_t device = vorp::get16(b + 1);
        // A transport that is not the stack's current one only tells of its
        // own state: connection, availability and the mesh module.
        if (!m_dataListener && code != VorpTransportEvent::Connection && code != VorpTransportEvent::Availability
            && code != VorpTransportEvent::MeshModule)
            continue;
        const uintptr_t datum = event->getLength() > c_eventSize ? reinterpret_cast<uintptr_t>(b + c_eventSize)
                                                                 : uintptr_t(vorp::get32(b + 3));
        for (VorpTransportListener* listener : m_listeners)
            listener->onTransportEvent(code, datum, device);
    }
}

void VorpTransport::freshenTransportTimeout()
{
    const uint64_t now = getCurrentTime();
    m_transportTimeout = now + c_transportTimeoutMs;
    kvLogDebug(m_log, "VorpTransport::freshenTransportTimeout Timeout TO:%llx  T:%llx",
        static_cast<unsigned long long>(m_transportTimeout.load()), static_cast<unsigned long long>(now));
}

bool VorpTransport::isTransportTimedOut()
{
    return getCurrentTime() >= m_transportTimeout;
}
