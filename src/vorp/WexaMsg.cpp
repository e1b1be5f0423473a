#include "vorp/WexaMsg.h"

#include "kv/kvLog.h"
#include "vorp/VorpBytes.h"

#include <cstring>

namespace {

uint16_t frameCopySize(const uint8_t* frame)
{
    if (!frame)
        return QelPacketMsg::c_defaultLength + QelPacketMsg::c_overhead;
    const int length = vorp::get16(frame + 1);
    if (length > QelPacketMsg::c_maxPayload) {
        kvLogError(KvMsg::logger(), "WexaMsg::WexaMsg frame length %d is too long", length);
        return 0;
    }
    return uint16_t(length + QelPacketMsg::c_overhead);
}

int payloadFor(int dataLength)
{
    return dataLength < 0 || dataLength > 0xFFFF ? -1 : dataLength + WexaMsg::c_headerSize;
}

} // namespace

WexaMsg::WexaMsg()
    : QelPacketMsg(c_defaultLength)
{
    if (uint8_t* p = packet())
        p[0] = c_protocol;
    kvLogDebug(logger(), "WexaMsg::WexaMsg() add:%p", static_cast<void*>(this));
}

WexaMsg::WexaMsg(int dataLength)
    : QelPacketMsg(payloadFor(dataLength))
{
    if (uint8_t* p = packet())
        p[0] = c_protocol;
    kvLogDebug(logger(), "WexaMsg::WexaMsg(int) add:%p", static_cast<void*>(this));
}

WexaMsg::WexaMsg(const uint8_t* frame)
    : QelPacketMsg(CopyFrame {}, reinterpret_cast<const char*>(frame), frameCopySize(frame))
{
    if (!frame) {
        initFrame(c_defaultLength);
        packet()[0] = c_protocol;
    }
    kvLogDebug(logger(), "WexaMsg::WexaMsg(frame) add:%p", static_cast<void*>(this));
}

WexaMsg::WexaMsg(const char* data, int dataLength)
    : QelPacketMsg(payloadFor(dataLength))
{
    if (uint8_t* p = packet()) {
        p[0] = c_protocol;
        if (data)
            std::memcpy(p + c_dataOffset, data, size_t(dataLength));
    }
    kvLogDebug(logger(), "WexaMsg::WexaMsg(char*) add:%p", static_cast<void*>(this));
}

WexaMsg::WexaMsg(const WexaMsg* other)
    : QelPacketMsg(other)
{
    kvLogDebug(logger(), "WexaMsg::WexaMsg(WexaMsg*) add:%p", static_cast<void*>(this));
}

WexaMsg::~WexaMsg()
{
    kvLogDebug(logger(), "WexaMsg::~WexaMsg add:%p", static_cast<void*>(this));
}

bool WexaMsg::validateMsg()
{
    if (!QelPacketMsg::validateMsg())
        return false;
    if (packet()[0] != c_protocol) {
        kvLogError(logger(), "WexaMsg::validateMsg wrong protocol number %i", packet()[0]);
        return false;
    }
    return true;
}

void WexaMsg::setChecksum()
{
    if (!packet())
        return;
    packet()[0] = c_protocol;
    QelPacketMsg::setChecksum();
}

uint8_t* WexaMsg::header()
{
    return getLength() >= c_dataOffset ? packet() + 3 : nullptr;
}
const uint8_t* WexaMsg::header() const
{
    return getLength() >= c_dataOffset ? packet() + 3 : nullptr;
}

int WexaMsg::dataLength() const
{
    const int length = getPayloadLength();
    return header() && length >= c_headerSize ? length - c_headerSize : 0;
}

uint16_t WexaMsg::read16(int offset) const
{
    const uint8_t* h = header();
    return h ? vorp::get16(h + offset) : 0;
}

void WexaMsg::write16(int offset, uint16_t value)
{
    if (uint8_t* h = header())
        vorp::put16(h + offset, value);
}
