#include "vorp/KvMsgConvert.h"

#include "kv/KvMsg.h"
#include "kv/kvLog.h"
#include "vorp/VORPmsg.h"
#include "vorp/VorpBytes.h"
#include "vorp/WexaMsg.h"

#include <cstring>
#include <vector>

namespace {

enum class Group { A, B, C, Ack, None, Plain };

Group groupOf(uint16_t command)
{
    switch (command) {
    case 0x0006:
    case 0x0007:
    case 0x000A:
    case 0x000B:
    case 0x000C:
    case 0x0018:
    case 0x0019:
        return Group::A;
    case 0x0022:
    case 0x0023:
    case 0x0090:
    case 0x0097:
    case 0x0098:
    case 0x00A2:
    case 0x00A8:
        return Group::B;
    case 0x0021:
    case 0x00A1:
        return Group::C;
    case KvMsgConvert::c_cmdAck:
        return Group::Ack;
    case KvMsgConvert::c_cmdNotConvertible:
        return Group::None;
    default:
        break;
    }
    if ((command >= 0x0084 && command <= 0x008D) || (command >= 0x0091 && command <= 0x0095))
        return Group::A;
    return Group::Plain;
}

// Commands whose low byte has bit 7 set travel from the panel to the master.
bool towardsMaster(uint16_t command)
{
    return (command & 0x80) != 0;
}

// The frame layout both protocols share: a header ending in message id and
// command, then the data.
struct Layout {
    int headerSize = 0;

    static bool of(KvMsg* msg, Layout& layout, QelPacketMsg*& packet)
    {
        packet = dynamic_cast<QelPacketMsg*>(msg);
        if (!packet || !packet->packet() || !packet->validateMsg())
            return false;
        const uint8_t protocol = packet->packet()[0];
        if (protocol == VORPmsg::c_protocol)
            layout.headerSize = VORPmsg::c_headerSize;
        else if (protocol == WexaMsg::c_protocol)
            layout.headerSize = WexaMsg::c_headerSize;
        else
            return false;
        return packet->getPayloadLength() >= layout.headerSize;
    }
    int dataOffset() const { return 3 + headerSize; }
    int idOffset() const { return 3 + headerSize - 4; }
    int commandOffset() const { return 3 + headerSize - 2; }
};

int dataLengthOf(const QelPacketMsg* p, const Layout& l)
{
    return p->getPayloadLength() - l.headerSize;
}

// A new message of p's protocol with p's header and the given command and data.
QelPacketMsg* makeLike(
    const QelPacketMsg* p, const Layout& l, uint16_t command, uint16_t id, const uint8_t* data, int length)
{
    QelPacketMsg* out = l.headerSize == VORPmsg::c_headerSize ? static_cast<QelPacketMsg*>(new VORPmsg(length))
                                                              : static_cast<QelPacketMsg*>(new WexaMsg(length));
    if (!out->packet()) {
        delete out;
        return nullptr;
    }
    std::memcpy(out->packet() + 3, p->packet() + 3, size_t(l.headerSize));
    vorp::put16(out->packet() + l.idOffset(), id);
    vorp::put16(out->packet() + l.commandOffset(), command);
    if (length > 0)
        std::memcpy(out->packet() + l.dataOffset(), data, size_t(length));
    out->setChecksum();
    return out;
}

void appendRecord(std::vector<uint8_t>& data, uint16_t command, const uint8_t* in, int length)
{
    data.push_back(uint8_t(length + 2));
    data.push_back(uint8_t(command >> 8));
    data.push_back(uint8_t(command));
    data.insert(data.end(), in, in + length);
}

} // namespace

int KvMsgConvert::compactData(uint16_t command, int length, uint8_t* out, const uint8_t* in)
{
    if (length < 0)
        return -1;
    switch (groupOf(command)) {
    case Group::A:
        if (length < 6)
            return -1;
        std::memcpy(out, in + 2, 2);
        std::memcpy(out + 2, in + 6, size_t(length - 6));
        return length - 4;
    case Group::B:
        if (length < 4)
            return -1;
        std::memcpy(out, in + 4, size_t(length - 4));
        return length - 4;
    case Group::C:
        if (length < 2)
            return -1;
        std::memcpy(out, in + 2, size_t(length - 2));
        return length - 2;
    case Group::Ack:
        return 0;
    case Group::None:
        return -1;
    case Group::Plain:
        break;
    }
    std::memcpy(out, in, size_t(length));
    return length;
}

int KvMsgConvert::expandData(uint16_t command, uint16_t device, int length, uint8_t* out, const uint8_t* in)
{
    if (length < 0)
        return -1;
    switch (groupOf(command)) {
    case Group::A:
        if (length < 2)
            return -1;
        vorp::put16(out, device);
        std::memcpy(out + 2, in, 2);
        vorp::put16(out + 4, 0);
        std::memcpy(out + 6, in + 2, size_t(length - 2));
        return length + 4;
    case Group::B:
        vorp::put16(out, device);
        vorp::put16(out + 2, 0);
        std::memcpy(out + 4, in, size_t(length));
        return length + 4;
    case Group::C:
        vorp::put16(out, 0);
        std::memcpy(out + 2, in, size_t(length));
        return length + 2;
    case Group::Ack:
        return 0;
    case Group::None:
        return -1;
    case Group::Plain:
        break;
    }
    std::memcpy(out, in, size_t(length));
    return length;
}

QelPacketMsg* KvMsgConvert::toWexa(KvMsg* msg)
{
    Layout l;
    QelPacketMsg* p = nullptr;
    if (!Layout::of(msg, l, p))
        return nullptr;
    if (l.headerSize == WexaMsg::c_headerSize)
        return new WexaMsg(static_cast<const WexaMsg*>(p));
    auto* v = static_cast<VORPmsg*>(p);
    const VorpAddress src = v->getSrcAddress();
    const VorpAddress dst = v->getDestAddress();
    if (src.device != 0 && dst.device != 0)
        return nullptr;
    const uint16_t command = v->getCommand();
    const int length = dataLengthOf(p, l);
    std::vector<uint8_t> data(size_t(length) + 2);
    int shortLength = compactData(command, length, data.data(), p->packet() + l.dataOffset());
    if (shortLength < 0) {
        kvLogDebug(KvMsg::logger(), "KvMsgConvert::toWexa command %04x has no short form", command);
        return nullptr;
    }
    if (command == c_cmdAck) {
        vorp::put16(data.data(), src.system);
        shortLength = 2;
    }
    auto* w = new WexaMsg(reinterpret_cast<const char*>(data.data()), shortLength);
    if (!w->packet()) {
        delete w;
        return nullptr;
    }
    w->setFlags(v->getFlags());
    w->setDevice(towardsMaster(command) ? src.device : dst.device);
    w->setMessageId(v->getMessageId());
    w->setCommand(command);
    w->setChecksum();
    return w;
}

QelPacketMsg* KvMsgConvert::toVorp(KvMsg* msg)
{
    Layout l;
    QelPacketMsg* p = nullptr;
    if (!Layout::of(msg, l, p))
        return nullptr;
    if (l.headerSize == VORPmsg::c_headerSize)
        return new VORPmsg(static_cast<const VORPmsg*>(p));
    auto* w = static_cast<WexaMsg*>(p);
    const uint16_t command = w->getCommand();
    const uint16_t device = w->getDevice();
    const int length = w->dataLength();
    const uint8_t* in = p->packet() + WexaMsg::c_dataOffset;
    std::vector<uint8_t> data(size_t(length) + 4);
    const int vorpLength = expandData(command, device, length, data.data(), in);
    if (vorpLength < 0)
        return nullptr;
    VorpAddress src { 0, 0, 1 };
    VorpAddress dst { 0, 0, 1 };
    if (command == c_cmdAck) {
        if (length < 2) {
            kvLogError(KvMsg::logger(), "KvMsgConvert::toVorp acknowledgement without a system");
            return nullptr;
        }
        src.system = dst.system = vorp::get16(in);
        dst.device = device;
    } else if (towardsMaster(command)) {
        src.device = device;
    } else {
        dst.device = device;
    }
    auto* v = new VORPmsg(reinterpret_cast<const char*>(data.data()), vorpLength);
    if (!v->header()) {
        delete v;
        return nullptr;
    }
    v->setFlags(w->getFlags());
    v->setDestAddress(dst);
    v->setSrcAddress(src);
    v->header()[VORPmsg::HopCountOffset] = 15;
    vorp::put16(v->header() + VORPmsg::MessageIdOffset, w->getMessageId());
    vorp::put16(v->header() + VORPmsg::CommandOffset, command);
    v->setChecksum();
    return v;
}

QelPacketMsg* KvMsgConvert::ConcatenateMsg(KvMsg* first, KvMsg* second)
{
    if (!first || !second)
        return dynamic_cast<QelPacketMsg*>(first);
    Layout la, lb;
    QelPacketMsg* a = nullptr;
    QelPacketMsg* b = nullptr;
    if (!Layout::of(first, la, a) || !Layout::of(second, lb, b) || la.headerSize != lb.headerSize)
        return nullptr;
    const auto isConcatenation = [&](const QelPacketMsg* m) {
        return vorp::get16(m->packet() + la.commandOffset()) == c_cmdConcatenation && dataLengthOf(m, la) >= 1;
    };
    if (!isConcatenation(a) && isConcatenation(b)) {
        kvLogWarn(KvMsg::logger(), "KvMsgConvert::ConcatenateMsg reversing order");
        std::swap(a, b);
    }
    const int lenA = dataLengthOf(a, la);
    const int lenB = dataLengthOf(b, la);
    const uint8_t* dataA = a->packet() + la.dataOffset();
    const uint8_t* dataB = b->packet() + la.dataOffset();
    const uint16_t commandB = vorp::get16(b->packet() + la.commandOffset());
    std::vector<uint8_t> data;
    if (isConcatenation(a)) {
        const int newLength = lenA + lenB + 3;
        kvLogDebug(
            KvMsg::logger(), "KvMsgConvert::ConcatenateMsg adding to existing message ODL:%i NDL:%i", lenA, newLength);
        if (lenB > c_maxRecordData || newLength >= c_maxJoinedData || dataA[0] >= c_maxCount)
            return nullptr;
        data.assign(dataA, dataA + lenA);
        data[0] = uint8_t(dataA[0] + 1);
        appendRecord(data, commandB, dataB, lenB);
    } else {
        const int newLength = lenA + lenB + 7;
        kvLogDebug(KvMsg::logger(), "KvMsgConvert::ConcatenateMsg combining two new messages LA:%i LB:%i NDL:%i", lenA,
            lenB, newLength);
        if (lenA > c_maxRecordData || lenB > c_maxRecordData || newLength >= c_maxJoinedData)
            return nullptr;
        data.push_back(2);
        appendRecord(data, vorp::get16(a->packet() + la.commandOffset()), dataA, lenA);
        appendRecord(data, commandB, dataB, lenB);
    }
    const uint16_t command = c_cmdConcatenation;
    return makeLike(a, la, command, vorp::get16(a->packet() + la.idOffset()), data.data(), int(data.size()));
}

KvMsg* KvMsgConvert::separateMsg(KvMsg** msg)
{
    if (!msg || !*msg)
        return nullptr;
    KvMsg* container = *msg;
    Layout l;
    QelPacketMsg* p = nullptr;
    if (!Layout::of(container, l, p) || vorp::get16(p->packet() + l.commandOffset()) != c_cmdConcatenation) {
        *msg = nullptr;
        return container;
    }
    *msg = nullptr;
    const int length = dataLengthOf(p, l);
    const uint8_t* data = p->packet() + l.dataOffset();
    const uint16_t id = vorp::get16(p->packet() + l.idOffset());
    const int count = length >= 1 ? data[0] : 0;
    // Each record's length is checked against what is left: a corrupt length
    // must not make the copy read past the frame.
    const auto recordFits
        = [&](int offset) { return offset < length && data[offset] >= 2 && offset + 1 + data[offset] <= length; };
    if (count < 1 || !recordFits(1)) {
        kvLogError(KvMsg::logger(), "KvMsgConvert::separateMsg corrupt concatenation of %i messages in %i bytes", count,
            length);
        delete container;
        return nullptr;
    }
    const int firstLength = data[1];
    KvMsg* first = makeLike(p, l, vorp::get16(data + 2), id, data + 4, firstLength - 2);
    const int rest = 1 + 1 + firstLength;
    if (count == 2) {
        if (recordFits(rest)) {
            *msg = makeLike(p, l, vorp::get16(data + rest + 1), uint16_t(id + 1), data + rest + 3, data[rest] - 2);
        } else {
            kvLogError(KvMsg::logger(), "KvMsgConvert::separateMsg record length reaches past the message");
        }
    } else if (count > 2) {
        if (recordFits(rest)) {
            std::vector<uint8_t> remaining;
            remaining.push_back(uint8_t(count - 1));
            remaining.insert(remaining.end(), data + rest, data + length);
            *msg = makeLike(p, l, c_cmdConcatenation, uint16_t(id + 1), remaining.data(), int(remaining.size()));
        } else {
            kvLogError(KvMsg::logger(), "KvMsgConvert::separateMsg record length reaches past the message");
        }
    }
    delete container;
    return first;
}
