#include "vorp/VorpBaseDevice.h"

#include "kv/KvMutex.h"
#include "kv/kvLog.h"
#include "vorp/VORPmsg.h"
#include "vorp/VorpBytes.h"
#include "vorp/VorpCommand.h"
#include "vorp/VorpEncryptData.h"
#include "vorp/VorpFrameWriter.h"
#include "vorp/VorpMessageIdFilter.h"
#include "vorp/VorpStackDeviceInterface.h"

#include <algorithm>

VorpBaseDevice::VorpBaseDevice()
    : m_ports(1)
    , m_log(kvLogGetLogger("comps.vorp"))
    , m_lock(makeKvMutex())
    , m_queueLock(makeKvMutex())
{
    m_queue.addFilter(new VorpMessageIdFilter);
    freshenDeviceTimeout();
}

VorpBaseDevice::~VorpBaseDevice()
{
    leaveStack();
    clearQueue();
}

void VorpBaseDevice::leaveStack()
{
    if (VorpStackDeviceInterface* stack = m_stack.exchange(nullptr))
        stack->deleteListener(this);
}

VorpBaseDevice::StateLock::StateLock(VorpBaseDevice& device, std::source_location where)
    : m_device(device)
{
    kvMutexLock(device.m_lock.get(), -1, "device state", where);
    ++device.m_lockDepth;
}

VorpBaseDevice::StateLock::~StateLock()
{
    std::vector<uint8_t> changes;
    if (--m_device.m_lockDepth == 0)
        changes.swap(m_device.m_stateChanges);
    kvMutexUnlock(m_device.m_lock.get());
    for (uint8_t state : changes)
        m_device.onConnectionStatusChanged(state);
}

uint16_t VorpBaseDevice::getSystemNumber()
{
    VorpStackDeviceInterface* stack = m_stack;
    if (!stack) {
        kvLogError(m_log, "VorpBaseDevice::getSystemNumber no stack available");
        return 0;
    }
    return stack->getSystemNumber();
}

bool VorpBaseDevice::getStackConnection()
{
    VorpStackDeviceInterface* stack = m_stack;
    if (!stack) {
        kvLogWarn(m_log, "VorpBaseDevice::getStackConnection no stack available");
        return false;
    }
    return stack->getConnectionStatus();
}

VorpExtendedAddress* VorpBaseDevice::getPhyAddress()
{
    VorpStackDeviceInterface* stack = m_stack;
    if (!stack) {
        kvLogError(m_log, "VorpBaseDevice::getPhyAddress no stack available");
        return nullptr;
    }
    return stack->getPhyAddress();
}

int VorpBaseDevice::ChangeDeviceNumber(uint16_t number)
{
    VorpStackDeviceInterface* stack = m_stack;
    if (!stack) {
        kvLogError(m_log, "VorpBaseDevice::ChangeDeviceNumber no stack available");
        return -1;
    }
    return stack->ChangeDeviceNumber(this, number);
}

uint16_t VorpBaseDevice::newMessageId()
{
    // 0 asks for a new id, so it is never handed out. Builders run on any
    // thread; the exchange keeps two of them from taking the same id.
    uint16_t current = m_messageId.load();
    uint16_t next;
    do {
        next = uint16_t(current + 1);
        if (next == 0)
            next = 1;
    } while (!m_messageId.compare_exchange_weak(current, next));
    return next;
}

void VorpBaseDevice::buildMessageHeader(VorpFrameWriter& frame, uint16_t flags, uint16_t msgId, uint16_t srcPort)
{
    const uint16_t system = getSystemNumber();
    frame.u8(VORPmsg::c_protocol);
    frame.u16(0); // the length, once the message is complete
    frame.u16(flags);
    frame.u16(system);
    frame.u16(0);
    frame.u16(1);
    frame.u16(system);
    frame.u16(getDeviceNumber());
    frame.u16(srcPort ? srcPort : 1);
    frame.u8(16);
    frame.u16(msgId ? msgId : newMessageId());
}

void VorpBaseDevice::MessageFillInPhyAddress(VorpFrameWriter& frame, const VorpExtendedAddress* address)
{
    if (!address)
        address = getPhyAddress();
    if (!address) {
        kvLogError(m_log, "VorpBaseDevice::MessageFillInPhyAddress NULL Address");
        frame.u8(0);
        frame.u8(0);
        return;
    }
    // The master knows an IPv4 address only; a port or discovery record goes
    // as its first four bytes.
    if (address->type == VorpExtendedAddress::Ipv4Port || address->type == VorpExtendedAddress::DiscoveryB) {
        frame.u8(VorpExtendedAddress::Ipv4);
        frame.u8(4);
        frame.bytes(address->address, 4);
        return;
    }
    const uint8_t length = std::min<uint8_t>(address->length, VorpExtendedAddress::c_maxLength);
    frame.u8(uint8_t(address->type));
    frame.u8(length);
    frame.bytes(address->address, length);
}

void VorpBaseDevice::SendTheMessage(VorpRawMsgStruct& raw, int count)
{
    if (count < VORPmsg::c_dataOffset || count > VorpFrameWriter::c_capacity) {
        kvLogError(m_log, "VorpBaseDevice::SendTheMessage bad message size %d", count);
        return;
    }
    raw.protocol = VORPmsg::c_protocol;
    vorp::put16(raw.length, uint16_t(count - 3));
    auto* msg = new VORPmsg(&raw);
    msg->setTimeStamp(getCurrentTime());
    msg->setRetryCount((msg->getFlags() & VorpFlag::OneAttempt) ? 1 : c_defaultRetries);
    {
        KvMutexLocker lock(m_queueLock.get());
        // With no link nothing drains the queue: keep the newest. The size
        // goes first, so the stack is asked only once the queue is long.
        if (m_queue.size() >= c_maxUnconnectedQueue && !getStackConnection()) {
            std::unique_ptr<KvMsg> oldest { m_queue.getMsg(0) };
            kvLogWarn(m_log,
                "VorpBaseDevice::SendTheMessage link down and %d messages queued, dropping the oldest (%04x)",
                int(c_maxUnconnectedQueue), vorp::commandOf(oldest.get()));
        }
        m_queue.addMsg(msg);
    }
    if (VorpStackDeviceInterface* stack = m_stack)
        stack->wake();
    else
        kvLogError(m_log, "VorpBaseDevice::SendTheMessage no stack available");
}

void VorpBaseDevice::send(VorpFrameWriter& frame, const char* builder)
{
    if (frame.failed()) {
        kvLogError(m_log, "VorpBaseDevice::%s message does not fit a %d-byte frame, not sent", builder,
            int(sizeof(VorpRawMsgStruct)));
        return;
    }
    SendTheMessage(frame.frame(), frame.size());
}

void VorpBaseDevice::writeSource(VorpFrameWriter& frame, uint16_t port)
{
    frame.u16(getDeviceNumber());
    frame.u16(port);
    frame.u16(getSystemNumber());
}

void VorpBaseDevice::writeSource(VorpFrameWriter& frame)
{
    frame.u16(getDeviceNumber());
    frame.u16(getSystemNumber());
}

void VorpBaseDevice::writeText(VorpFrameWriter& frame, const VorpString& text)
{
    if (text.length() > 0xFFFF) {
        frame.fail();
        return;
    }
    frame.u8(uint8_t(text.type()));
    frame.u16(uint16_t(text.length()));
    frame.bytes(text.text(), size_t(text.byteLength()));
}

void VorpBaseDevice::writeTime(VorpFrameWriter& frame, const std::tm& time, int weekday)
{
    frame.u16(uint16_t(time.tm_mon + 1));
    frame.u16(uint16_t(time.tm_mday));
    frame.u16(uint16_t(time.tm_year + 1900));
    frame.u16(uint16_t(time.tm_hour));
    frame.u16(uint16_t(time.tm_min));
    frame.u16(uint16_t(time.tm_sec));
    frame.u16(uint16_t(weekday));
}
