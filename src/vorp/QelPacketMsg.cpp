#include "vorp/QelPacketMsg.h"

#include "kv/kvLog.h"
#include "vorp/VorpBytes.h"

#include <cstring>

uint16_t QelPacketMsg::frameSize(int length)
{
    if (length < 0 || length + c_overhead > 0xFFFF) {
        kvLogError(logger(), "QelPacketMsg::QelPacketMsg length %d cannot be framed", length);
        return 0;
    }
    return uint16_t(length + c_overhead);
}

void QelPacketMsg::initFrame(int length)
{
    if (uint8_t* p = packet()) {
        std::memset(p, 0, getLength());
        vorp::put16(p + 1, uint16_t(length));
    }
}

QelPacketMsg::QelPacketMsg(CopyFrame, const char* frame, uint16_t size)
    : KvMsg(frame, size)
{
}

QelPacketMsg::QelPacketMsg()
    : KvMsg(frameSize(c_defaultLength))
{
    initFrame(c_defaultLength);
    kvLogDebug(logger(), "QelPacketMsg::QelPacketMsg() add:%p", static_cast<void*>(this));
}

QelPacketMsg::QelPacketMsg(int length)
    : KvMsg(frameSize(length))
{
    initFrame(length);
    kvLogDebug(logger(), "QelPacketMsg::QelPacketMsg(int) add:%p", static_cast<void*>(this));
}

QelPacketMsg::QelPacketMsg(const char* payload, int length)
    : KvMsg(frameSize(length))
{
    initFrame(length);
    if (packet() && payload)
        std::memcpy(packet() + 3, payload, size_t(length));
    kvLogDebug(logger(), "QelPacketMsg::QelPacketMsg(char*) add:%p", static_cast<void*>(this));
}

QelPacketMsg::QelPacketMsg(const QelPacketMsg* other)
    : KvMsg(other)
{
    kvLogDebug(logger(), "QelPacketMsg::QelPacketMsg(QelPacketMsg*) add:%p", static_cast<void*>(this));
}

QelPacketMsg::~QelPacketMsg()
{
    kvLogDebug(logger(), "QelPacketMsg::~QelPacketMsg add:%p", static_cast<void*>(this));
}

uint16_t QelPacketMsg::getPayloadLength() const
{
    return getLength() >= 3 ? vorp::get16(packet() + 1) : 0;
}

bool QelPacketMsg::validateMsg()
{
    const unsigned size = getLength();
    if (size < c_overhead) {
        kvLogError(logger(), "QelPacketMsg::validateMsg frame of %u bytes is too short", size);
        return false;
    }
    const unsigned length = getPayloadLength();
    if (length + c_overhead > size) {
        kvLogError(logger(), "QelPacketMsg::validateMsg length %u reaches past the %u-byte frame", length, size);
        return false;
    }
    const uint8_t computed = vorp::sum8(packet(), length + 3);
    const uint8_t received = packet()[length + 3];
    if (computed != received) {
        kvLogError(logger(), "QelPacketMsg::validateMsg checksum failed %02x %02x", computed, received);
        return false;
    }
    return true;
}

void QelPacketMsg::setChecksum()
{
    if (getLength() < c_overhead)
        return;
    const unsigned length = getPayloadLength();
    if (length + 3 < getLength())
        packet()[length + 3] = vorp::sum8(packet(), length + 3);
}
