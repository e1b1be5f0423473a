#include "vorp/VORPmsg.h"

#include "kv/kvLog.h"
#include "vorp/VorpBytes.h"

#include <cstring>

VORPmsg::VORPmsg() : QelPacketMsg(c_defaultSize)
{
    if (m_buffer)
        m_buffer[0] = c_protocol;
    kvLogDebug(log(), "VORPmsg::VORPmsg() add:%p", static_cast<void*>(this));
}

VORPmsg::VORPmsg(int dataLength) : QelPacketMsg(dataLength < 0 ? -1 : dataLength + c_headerSize)
{
    if (m_buffer)
        m_buffer[0] = c_protocol;
    kvLogDebug(log(), "VORPmsg::VORPmsg(int) add:%p", static_cast<void*>(this));
}

VORPmsg::VORPmsg(const char* data, int dataLength) : QelPacketMsg(dataLength < 0 ? -1 : dataLength + c_headerSize)
{
    if (m_buffer) {
        m_buffer[0] = c_protocol;
        if (data)
            std::memcpy(m_buffer + c_dataOffset, data, size_t(dataLength));
    }
    kvLogDebug(log(), "VORPmsg::VORPmsg(char*) add:%p", static_cast<void*>(this));
}

VORPmsg::VORPmsg(const VorpRawMsgStruct* raw) : QelPacketMsg(NoBuffer{})
{
    if (!raw) {
        makeFrame(c_defaultSize);
        if (m_buffer)
            m_buffer[0] = c_protocol;
    } else {
        const int length = vorp::get16(raw->length);
        if (length > c_maxPayload) {
            kvLogError(log(), "VORPmsg::VORPmsg raw frame length %d is too long", length);
        } else {
            allocate(uint16_t(length + c_overhead));
            if (m_buffer)
                std::memcpy(m_buffer, raw, m_size);
        }
    }
    kvLogDebug(log(), "VORPmsg::VORPmsg(VorpRawMsgStruct*) add:%p", static_cast<void*>(this));
}

VORPmsg::VORPmsg(const VORPmsg* other) : QelPacketMsg(other)
{
    kvLogDebug(log(), "VORPmsg::VORPmsg(VORPmsg*) add:%p", static_cast<void*>(this));
}

VORPmsg::~VORPmsg() { kvLogDebug(log(), "VORPmsg::~VORPmsg add:%p", static_cast<void*>(this)); }

bool VORPmsg::validateMsg() { return QelPacketMsg::validateMsg() && m_buffer[0] == c_protocol; }

void VORPmsg::setChecksum()
{
    if (!m_buffer)
        return;
    m_buffer[0] = c_protocol;
    QelPacketMsg::setChecksum();
}

uint8_t* VORPmsg::header() const { return m_size >= c_dataOffset ? m_buffer + 3 : nullptr; }

uint16_t VORPmsg::read16(int offset) const
{
    const uint8_t* h = header();
    return h ? vorp::get16(h + offset) : 0;
}

VorpAddress VORPmsg::readAddress(int offset) const
{
    return {read16(offset), read16(offset + 2), read16(offset + 4)};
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

VorpAddress VORPmsg::getDestAddress() const { return readAddress(DestOffset); }
void VORPmsg::setDestAddress(const VorpAddress& address) { writeAddress(DestOffset, address); }
VorpAddress VORPmsg::getSrcAddress() const { return readAddress(SrcOffset); }
void VORPmsg::setSrcAddress(const VorpAddress& address) { writeAddress(SrcOffset, address); }
uint16_t VORPmsg::getFlags() const { return read16(FlagsOffset); }
uint16_t VORPmsg::getMessageId() const { return read16(MessageIdOffset); }
uint16_t VORPmsg::getCommand() const { return read16(CommandOffset); }

void VORPmsg::setFlags(uint16_t flags)
{
    if (uint8_t* h = header())
        vorp::put16(h + FlagsOffset, flags);
}
