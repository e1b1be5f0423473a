#include "vorp/CardCommandMsg.h"

#include "kv/kvLog.h"
#include "vorp/VorpBytes.h"

#include <cstring>

void CardCommandMsg::init(uint8_t dataLength)
{
    uint8_t* f = frame();
    std::memset(f, 0, getLength());
    f[0] = c_start;
    f[1] = c_kind;
    f[4] = dataLength;
}

CardCommandMsg::CardCommandMsg()
    : KvMsg(uint16_t(255 + 6))
{
    init(255);
    kvLogDebug(logger(), "CardCommandMsg::CardCommandMsg() add:%p", static_cast<void*>(this));
}

CardCommandMsg::CardCommandMsg(uint8_t dataLength)
    : KvMsg(uint16_t(dataLength + 6))
{
    init(dataLength);
    kvLogDebug(
        logger(), "CardCommandMsg::CardCommandMsg(uint8) add:%p dataLength:%i", static_cast<void*>(this), dataLength);
}

CardCommandMsg::CardCommandMsg(const uint8_t* data, uint8_t dataLength)
    : KvMsg(uint16_t(dataLength + 6))
{
    init(dataLength);
    if (data)
        std::memcpy(frame() + c_dataOffset, data, dataLength);
    kvLogDebug(logger(), "CardCommandMsg::CardCommandMsg(uint8*,uint8) add:%p dataLength:%i", static_cast<void*>(this),
        dataLength);
}

CardCommandMsg::CardCommandMsg(const CardCommandMsg* other)
    : KvMsg(other)
{
    kvLogDebug(logger(), "CardCommandMsg::CardCommandMsg(CardCommandMsg*) add:%p", static_cast<void*>(this));
}

CardCommandMsg::~CardCommandMsg()
{
    kvLogDebug(logger(), "CardCommandMsg::~CardCommandMsg add:%p", static_cast<void*>(this));
}

int CardCommandMsg::checkedLength() const
{
    if (getLength() < 6)
        return -1;
    const int length = uint8_t(getData()[4]);
    return length + 6 <= getLength() ? length : -1;
}

void CardCommandMsg::setChecksum()
{
    const int length = checkedLength();
    if (length < 0)
        return;
    frame()[5 + length] = uint8_t(-vorp::sum8(frame() + 2, unsigned(length) + 3));
}

bool CardCommandMsg::validateMsg()
{
    const int length = checkedLength();
    if (length < 0) {
        kvLogError(logger(), "CardCommandMsg::validateMsg data length reaches past the %u-byte frame", getLength());
        return false;
    }
    const uint8_t* f = frame();
    return f[0] == c_start && f[1] == c_kind && vorp::sum8(f + 2, unsigned(length) + 4) == 0;
}
