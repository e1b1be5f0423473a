#include "vorp/QelPacketMsg.h"

#include "kv/kvLog.h"
#include "vorp/VorpBytes.h"

#include <cstring>

namespace {
constexpr int c_largestBuffer = 0xFFFF;
}

void QelPacketMsg::makeFrame(int length)
{
    if (length < 0 || length + c_overhead > c_largestBuffer) {
        kvLogError(log(), "QelPacketMsg::QelPacketMsg length %d cannot be framed", length);
        allocate(0);
        return;
    }
    allocate(uint16_t(length + c_overhead));
    if (m_buffer)
        vorp::put16(m_buffer + 1, uint16_t(length));
}

QelPacketMsg::QelPacketMsg(NoBuffer) : VorpMsgBase(uint16_t(0)) {}

QelPacketMsg::QelPacketMsg() : VorpMsgBase(uint16_t(0))
{
    makeFrame(c_defaultSize);
    kvLogDebug(log(), "QelPacketMsg::QelPacketMsg() add:%p", static_cast<void*>(this));
}

QelPacketMsg::QelPacketMsg(int length) : VorpMsgBase(uint16_t(0))
{
    makeFrame(length);
    kvLogDebug(log(), "QelPacketMsg::QelPacketMsg(int) add:%p", static_cast<void*>(this));
}

QelPacketMsg::QelPacketMsg(const char* payload, int length) : VorpMsgBase(uint16_t(0))
{
    makeFrame(length);
    if (m_buffer && payload)
        std::memcpy(m_buffer + 3, payload, size_t(length));
    kvLogDebug(log(), "QelPacketMsg::QelPacketMsg(char*) add:%p", static_cast<void*>(this));
}

QelPacketMsg::QelPacketMsg(const QelPacketMsg* other) : VorpMsgBase(other)
{
    kvLogDebug(log(), "QelPacketMsg::QelPacketMsg(QelPacketMsg*) add:%p", static_cast<void*>(this));
}

QelPacketMsg::~QelPacketMsg() { kvLogDebug(log(), "QelPacketMsg::~QelPacketMsg add:%p", static_cast<void*>(this)); }

uint16_t QelPacketMsg::getLength() const { return m_size >= 3 ? vorp::get16(m_buffer + 1) : 0; }

bool QelPacketMsg::validateMsg()
{
    if (m_size < c_overhead) {
        kvLogError(log(), "QelPacketMsg::validateMsg frame of %u bytes is too short", m_size);
        return false;
    }
    const unsigned length = getLength();
    if (length + c_overhead > m_size) {
        kvLogError(log(), "QelPacketMsg::validateMsg length %u reaches past the %u-byte frame", length, m_size);
        return false;
    }
    const uint8_t computed = vorp::sum8(m_buffer, length + 3);
    const uint8_t received = m_buffer[length + 3];
    if (computed != received) {
        kvLogError(log(), "QelPacketMsg::validateMsg checksum failed %02x %02x", computed, received);
        return false;
    }
    return true;
}

void QelPacketMsg::setChecksum()
{
    if (m_size < c_overhead)
        return;
    const unsigned length = getLength();
    if (length + 3 < m_size)
        m_buffer[length + 3] = vorp::sum8(m_buffer, length + 3);
}
