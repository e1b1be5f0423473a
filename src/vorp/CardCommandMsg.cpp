#include "vorp/CardCommandMsg.h"

#include "kv/kvLog.h"
#include "vorp/VorpBytes.h"

#include <cstring>

void CardCommandMsg::init(uint8_t dataLength)
{
    allocate(uint16_t(dataLength + 6));
    if (!m_buffer)
        return;
    m_buffer[0] = c_start;
    m_buffer[1] = c_kind;
    m_buffer[4] = dataLength;
}

CardCommandMsg::CardCommandMsg() : VorpMsgBase(uint16_t(0))
{
    init(255);
    kvLogDebug(log(), "CardCommandMsg::CardCommandMsg() add:%p", static_cast<void*>(this));
}

CardCommandMsg::CardCommandMsg(uint8_t dataLength) : VorpMsgBase(uint16_t(0))
{
    init(dataLength);
    kvLogDebug(log(), "CardCommandMsg::CardCommandMsg(uint8) add:%p dataLength:%i", static_cast<void*>(this),
               dataLength);
}

CardCommandMsg::CardCommandMsg(const uint8_t* data, uint8_t dataLength) : VorpMsgBase(uint16_t(0))
{
    init(dataLength);
    if (m_buffer && data)
        std::memcpy(m_buffer + c_dataOffset, data, dataLength);
    kvLogDebug(log(), "CardCommandMsg::CardCommandMsg(uint8*,uint8) add:%p dataLength:%i", static_cast<void*>(this),
               dataLength);
}

CardCommandMsg::CardCommandMsg(const CardCommandMsg* other) : VorpMsgBase(other)
{
    kvLogDebug(log(), "CardCommandMsg::CardCommandMsg(CardCommandMsg*) add:%p", static_cast<void*>(this));
}

CardCommandMsg::~CardCommandMsg()
{
    kvLogDebug(log(), "CardCommandMsg::~CardCommandMsg add:%p", static_cast<void*>(this));
}

int CardCommandMsg::checkedLength() const
{
    if (m_size < 6)
        return -1;
    const int length = m_buffer[4];
    return length + 6 <= m_size ? length : -1;
}

void CardCommandMsg::setChecksum()
{
    const int length = checkedLength();
    if (length < 0)
        return;
    m_buffer[5 + length] = uint8_t(-vorp::sum8(m_buffer + 2, unsigned(length) + 3));
}

bool CardCommandMsg::validateMsg()
{
    const int length = checkedLength();
    if (length < 0) {
        kvLogError(log(), "CardCommandMsg::validateMsg data length reaches past the %u-byte frame", m_size);
        return false;
    }
    return m_buffer[0] == c_start && m_buffer[1] == c_kind && vorp::sum8(m_buffer + 2, unsigned(length) + 4) == 0;
}
