// Builders of time, status and file-transfer messages.
#include "vorp/VorpBaseDevice.h"

#include "kv/kvLog.h"
#include "vorp/VorpBytes.h"
#include "vorp/VorpCommand.h"
#include "vorp/VorpFrameWriter.h"

namespace {
// The wire counts the week from Monday; POSIX from Sunday.
int mondayFirst(int posixWeekday)
{
    return ((posixWeekday % 7) + 13) % 7;
}
} // namespace

void VorpBaseDevice::sendTime(
    uint16_t command, const char* builder, uint16_t flags, uint16_t msgId, const std::tm& time, int weekday)
{
    VorpFrameWriter frame;
    buildMessageHeader(frame, flags, msgId, 1);
    frame.u16(command);
    writeTime(frame, time, weekday);
    send(frame, builder);
}

void VorpBaseDevice::GenerateSetTimeDate(uint16_t flags, uint16_t msgId, const std::tm& time)
{
    sendTime(VorpCommand::SetTimeDate, "GenerateSetTimeDate", flags, msgId, time, mondayFirst(time.tm_wday));
}

void VorpBaseDevice::GenerateSetTimeDate(uint16_t flags, const std::tm& time)
{
    sendTime(VorpCommand::SetTimeDate, "GenerateSetTimeDate", flags, 0, time, time.tm_wday);
}

void VorpBaseDevice::GenerateGetTimeDateReply(uint16_t flags, const std::tm& time)
{
    sendTime(VorpCommand::GetTimeDateReply, "GenerateGetTimeDateReply", flags, 0, time, time.tm_wday);
}

void VorpBaseDevice::GenerateGetTimeDateRequest(uint16_t flags, uint16_t msgId)
{
    sendEmpty(VorpCommand::GetTimeDateRequest, "GenerateGetTimeDateRequest", flags, msgId, 1);
}

void VorpBaseDevice::GenerateCommandStatus(uint16_t flags, uint16_t msgId, uint16_t command, uint8_t status)
{
    VorpFrameWriter frame;
    buildMessageHeader(frame, flags, msgId, 1);
    frame.u16(VorpCommand::CommandStatus_DM);
    frame.u16(command);
    frame.u8(status);
    send(frame, "GenerateCommandStatus");
}

void VorpBaseDevice::GenerateFileTransferMsg(uint16_t flags, uint16_t dstSystem, uint16_t dstDevice, uint16_t dstPort,
    uint16_t msgId, uint16_t srcPort, const uint8_t* data, int length)
{
    kvLogDebug(m_log, "VorpBaseDevice::GenerateFileTransferMsg F:%04x Dest=%04x:%04x:%04x Src=%04x:%04x:%04x", flags,
        dstSystem, dstDevice, dstPort, getSystemNumber(), getDeviceNumber(), srcPort);
    if (!data || length <= 0)
        return;
    VorpFrameWriter frame;
    buildMessageHeader(frame, flags, msgId, srcPort);
    uint8_t* dest = frame.bytesAt(3 + VORPmsg::DestOffset);
    vorp::put16(dest, dstSystem);
    vorp::put16(dest + 2, dstDevice);
    vorp::put16(dest + 4, dstPort);
    frame.u16(VorpCommand::FileTransfer);
    frame.bytes(data, size_t(length));
    send(frame, "GenerateFileTransferMsg");
}
