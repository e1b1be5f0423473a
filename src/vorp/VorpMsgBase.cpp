#include "vorp/VorpMsgBase.h"

#include "kv/kvLog.h"
#include "vorp/VorpTimer.h"

#include <cstring>
#include <new>

KvLogger* VorpMsgBase::log()
{
    static KvLogger* logger = kvLogGetLogger("comps.kvMsg");
    return logger;
}

void VorpMsgBase::allocate(uint16_t size)
{
    delete[] m_buffer;
    m_buffer = size ? new (std::nothrow) uint8_t[size]() : nullptr;
    m_size = m_buffer ? size : 0;
}

VorpMsgBase::VorpMsgBase() : VorpMsgBase(c_defaultSize) {}

VorpMsgBase::VorpMsgBase(uint16_t size) : m_time(VorpTimer::getCurrentTime())
{
    allocate(size);
    kvLogDebug(log(), "KvMsg::KvMsg(int) add:%p", static_cast<void*>(this));
}

VorpMsgBase::VorpMsgBase(const uint8_t* buffer, uint16_t size) : m_time(VorpTimer::getCurrentTime())
{
    allocate(size);
    if (m_buffer && buffer)
        std::memcpy(m_buffer, buffer, size);
    kvLogDebug(log(), "KvMsg::KvMsg(uint8*,int) add:%p", static_cast<void*>(this));
}

VorpMsgBase::VorpMsgBase(const VorpMsgBase* other) : m_time(VorpTimer::getCurrentTime())
{
    if (other && other->m_buffer) {
        allocate(other->m_size);
        if (m_buffer)
            std::memcpy(m_buffer, other->m_buffer, m_size);
    } else {
        allocate(c_defaultSize);
    }
    kvLogDebug(log(), "KvMsg::KvMsg(KvMsg*) add:%p", static_cast<void*>(this));
}

VorpMsgBase::~VorpMsgBase()
{
    kvLogDebug(log(), "KvMsg::~KvMsg add:%p", static_cast<void*>(this));
    delete[] m_buffer;
}
