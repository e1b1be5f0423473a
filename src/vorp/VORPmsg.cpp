#include "vorp/VORPmsg.h"

#include "kv/kvLog.h"
#include "vorp/VorpBytes.h"

#include <cstring>

namespace {

// Buffer size of a finished frame, from its own length field.
uint16_t rawFrameSize(const VorpRawMsgStruct* raw)
{
    if (!raw)
        return QelPacketMsg::c_defaultLength + QelPacketMsg::c_overhead;
    const int length = vorp::get16(raw->length);
    if (length > QelPacketMsg::c_maxPayload) {
        kvLogError(KvMsg::logger(), "VORPmsg::VORPmsg raw frame length %d is too long", length);
        return 0;
    }
    return uint16_t(length + QelPacketMsg::c_overhead);
}

// Payload length for a given data length; -1 (refused) when it cannot be framed.
int payloadFor(int dataLength)
{
    return dataLength < 0 || dataLength > 0xFFFF ? -1 : dataLength + VORPmsg::c_headerSize;
}

} // namespace

VORPmsg::VORPmsg()
    : QelPacketMsg(c_defaultLength)
{
    if (uint8_t* p = packet())
        p[0] = c_protocol;
    kvLogDebug(logger(), "VORPmsg::VORPmsg() add:%p", static_cast<void*>(this));
}

VORPmsg::VORPmsg(int dataLength)
    : QelPacketMsg(payloadFor(dataLength))
{
    if (uint8_t* p = packet())
        p[0] = c_protocol;
    kvLogDebug(logger(), "VORPmsg::VORPmsg(int) add:%p", static_cast<void*>(this));
}

VORPmsg::VORPmsg(const char* data, int dataLength)
    : QelPacketMsg(payloadFor(dataLength))
{
    if (uint8_t* p = packet()) {
        p[0] = c_protocol;
        if (data)
            std::memcpy(p + c_dataOffset, data, size_t(dataLength));
    }
    kvLogDebug(logger(), "VORPmsg::VORPmsg(char*) add:%p", static_cast<void*>(this));
}

VORPmsg::VORPmsg(const VorpRawMsgStruct* raw)
    : QelPacketMsg(CopyFrame {}, reinterpret_cast<const char*>(raw), rawFrameSize(raw))
{
    if (!raw) {
        initFrame(c_defaultLength);
        packet()[0] = c_protocol;
    }
    kvLogDebug(logger(), "VORPmsg::VORPmsg(VorpRawMsgStruct*) add:%p", static_cast<void*>(this));
}

VORPmsg::VORPmsg(const VORPmsg* other)
    : QelPacketMsg(other)
{
    kvLogDebug(logger(), "VORPmsg::VORPmsg(VORPmsg*) add:%p", static_cast<void*>(this));
}

VORPmsg::~VORPmsg()
{
    kvLogDebug(logger(), "VORPmsg::~VORPmsg add:%p", static_cast<void*>(this));
}

bool VORPmsg::validateMsg()
{
    return QelPacketMsg::validateMsg() && packet()[0] == c_protocol;
}

void VORPmsg::setChecksum()
{
    if (!packet())
        return;
    packet()[0] = c_protocol;
    QelPacketMsg::setChecksum();
}

uint8_t* VORPmsg::header()
{
    return getLength() >= c_dataOffset ? packet() + 3 : nullptr;
}
const uint8_t* VORPmsg::header() const
{
    return getLength() >= c_dataOffset ? packet() + 3 : nullptr;
}

uint16_t VORPmsg::read16(int offset) const
{
    const uint8_t* h = header();
    return h ? vorp::get16(h + offset) : 0;
}

VorpAddress VORPmsg::readAddress(int offset) const
{
    return { read16(offset), read16(offset + 2), read16(offset + 4) };
}

void VORPmsg::writeAddress(int offset, const VorpAddress& address)
{
    uint8_t* h = header();
    if (!h)
        return;
    vorp::put16(h + offset, address.system);
    vorp::put16(h + offset + 2, address.device);
    vorp::put16(h + offset + 4, address.port);
}

VorpAddress VORPmsg::getDestAddress() const
{
    return readAddress(DestOffset);
}
void VORPmsg::setDestAddress(const VorpAddress& address)
{
    writeAddress(DestOffset, address);
}
VorpAddress VORPmsg::getSrcAddress() const
{
    return readAddress(SrcOffset);
}
void VORPmsg::setSrcAddress(const VorpAddress& address)
{
    writeAddress(SrcOffset, address);
}
uint16_t VORPmsg::getFlags() const
{
    return read16(FlagsOffset);
}
uint16_t VORPmsg::getMessageId() const
{
    return read16(MessageIdOffset);
}
uint16_t VORPmsg::getCommand() const
{
    return read16(CommandOffset);
}

void VORPmsg::setFlags(uint16_t flags)
{
    if (uint8_t* h = header())
        vorp::put16(h + FlagsOffset, flags);
}
