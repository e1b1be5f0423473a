// Builders of what the device announces about itself: device information,
// port and level description, addressing, and the protocol's small replies.
#include "vorp/VorpBaseDevice.h"

#include "vorp/VorpCommand.h"
#include "vorp/VorpFrameWriter.h"

#include <cstring>

void VorpBaseDevice::sendEmpty(uint16_t command, const char* builder, uint16_t flags, uint16_t msgId, uint16_t port)
{
    VorpFrameWriter frame;
    buildMessageHeader(frame, flags, msgId, port);
    frame.u16(command);
    send(frame, builder);
}

void VorpBaseDevice::GenerateAcknowledge(uint16_t flags, uint16_t msgId, uint16_t port)
{
    sendEmpty(VorpCommand::Acknowledge, "GenerateAcknowledge", flags, msgId, port);
}

void VorpBaseDevice::GenerateReply0002(uint16_t flags, uint16_t msgId, uint16_t port)
{
    sendEmpty(VorpCommand::Reply0002_DM, "GenerateReply0002", flags, msgId, port);
}

void VorpBaseDevice::GenerateIdentifyModeResponse(
    uint16_t flags, uint16_t msgId, uint16_t deviceNumber, uint16_t systemNumber)
{
    VorpFrameWriter frame;
    buildMessageHeader(frame, flags, msgId, 1);
    frame.u16(VorpCommand::IdentifyModeResponse_DM);
    frame.u16(deviceNumber);
    frame.u16(systemNumber);
    send(frame, "GenerateIdentifyModeResponse");
}

void VorpBaseDevice::sendSourcePair(
    uint16_t command, const char* builder, uint16_t flags, uint16_t msgId, uint16_t port)
{
    VorpFrameWriter frame;
    buildMessageHeader(frame, flags, msgId, port);
    frame.u16(command);
    writeSource(frame);
    send(frame, builder);
}

void VorpBaseDevice::GeneratePortCount(uint16_t flags, uint16_t msgId, uint16_t count)
{
    VorpFrameWriter frame;
    buildMessageHeader(frame, flags, msgId, 1);
    frame.u16(VorpCommand::PortCount_DM);
    writeSource(frame);
    frame.u16(count);
    send(frame, "GeneratePortCount");
}

void VorpBaseDevice::sendPortValue(
    uint16_t command, const char* builder, uint16_t flags, uint16_t msgId, uint16_t port, uint16_t value)
{
    VorpFrameWriter frame;
    buildMessageHeader(frame, flags, msgId, port);
    frame.u16(command);
    writeSource(frame, port);
    frame.u16(value);
    send(frame, builder);
}

void VorpBaseDevice::GenerateChannelCount(uint16_t flags, uint16_t msgId, uint16_t port, uint16_t count)
{
    sendPortValue(VorpCommand::ChannelCount_DM, "GenerateChannelCount", flags, msgId, port, count);
}

void VorpBaseDevice::GenerateLevelCount(uint16_t flags, uint16_t msgId, uint16_t port, uint16_t count)
{
    sendPortValue(VorpCommand::LevelCount_DM, "GenerateLevelCount", flags, msgId, port, count);
}

void VorpBaseDevice::sendSize(uint16_t command, const char* builder, uint16_t flags, uint16_t msgId, uint16_t port,
    uint8_t charType, uint16_t size)
{
    VorpFrameWriter frame;
    buildMessageHeader(frame, flags, msgId, port);
    frame.u16(command);
    writeSource(frame, port);
    frame.u8(charType);
    frame.u16(size);
    send(frame, builder);
}

void VorpBaseDevice::GenerateStringSize(uint16_t flags, uint16_t msgId, uint16_t port, uint8_t charType, uint16_t size)
{
    sendSize(VorpCommand::StringSize_DM, "GenerateStringSize", flags, msgId, port, charType, size);
}

void VorpBaseDevice::GenerateCommandSize(uint16_t flags, uint16_t, uint16_t port, uint8_t charType, uint16_t size)
{
    sendSize(VorpCommand::CommandSize_DM, "GenerateCommandSize", flags, 0, port, charType, size);
}

void VorpBaseDevice::GenerateLevelType(
    uint16_t flags, uint16_t msgId, uint16_t port, uint16_t level, const VorpLevelValue& entry)
{
    VorpFrameWriter frame;
    buildMessageHeader(frame, flags, msgId, port);
    frame.u16(VorpCommand::LevelType_DM);
    writeSource(frame, port);
    frame.u16(level);
    uint8_t* count = frame.reserve(1);
    uint8_t n = 0;
    for (int bit = 0; bit < 8; ++bit) {
        if (entry.getTypeSet() & (1u << bit)) {
            frame.u8(VorpLevelValue::c_typeCodes[bit]);
            ++n;
        }
    }
    if (count)
        *count = n;
    send(frame, "GenerateLevelType");
}

void VorpBaseDevice::GenerateDeviceInfo(uint16_t flags, uint16_t msgId, const VorpDeviceInfo* info)
{
    VorpFrameWriter frame;
    buildMessageHeader(frame, flags, msgId, 1);
    frame.u16(VorpCommand::DeviceInfo_DM);
    writeSource(frame);
    if (info) {
        frame.u16(info->flags);
        frame.u8(info->objectId);
        frame.u8(info->parentId);
        frame.u16(info->manufacturerId);
        frame.u16(info->deviceId);
        frame.bytes(info->serialNumber, sizeof info->serialNumber);
        frame.u16(info->firmwareId);
        // Each text ends at its terminator, or where its 128-byte field ends.
        for (const char* text : { info->version, info->name, info->manufacturer }) {
            frame.bytes(text, strnlen(text, VorpDeviceInfo::c_textSize - 1));
            frame.u8(0);
        }
    }
    MessageFillInPhyAddress(frame, nullptr);
    send(frame, "GenerateDeviceInfo");
}

void VorpBaseDevice::GenerateMasterStatusRequest(uint16_t flags)
{
    VorpFrameWriter frame;
    buildMessageHeader(frame, flags | VorpFlag::AckRequested, 0, 1);
    frame.u16(VorpCommand::MasterStatusRequest_DM);
    frame.u16(getSystemNumber());
    send(frame, "GenerateMasterStatusRequest");
}

void VorpBaseDevice::GenerateStandbyRequest(uint16_t flags, uint8_t value)
{
    VorpFrameWriter frame;
    buildMessageHeader(frame, flags, 0, 1);
    frame.u16(VorpCommand::StandbyRequest_DM);
    writeSource(frame);
    frame.u8(value);
    send(frame, "GenerateStandbyRequest");
}

void VorpBaseDevice::GenerateParametricInfoEnd(uint16_t flags, uint16_t msgId, uint16_t port)
{
    sendSourcePair(VorpCommand::ParametricInfoEnd_DM, "GenerateParametricInfoEnd", flags, msgId, port);
}

void VorpBaseDevice::GenerateStandbyPingRequest(uint16_t flags)
{
    sendSourcePair(VorpCommand::StandbyPingRequest_DM, "GenerateStandbyPingRequest", flags, 0, 1);
}

void VorpBaseDevice::GenerateReserved0206(uint16_t flags, uint16_t msgId)
{
    VorpFrameWriter frame;
    buildMessageHeader(frame, flags, msgId, 1);
    frame.u16(VorpCommand::Reserved0206_DM);
    frame.zeros(11);
    send(frame, "GenerateReserved0206");
}

void VorpBaseDevice::GeneratePingResponse(uint16_t flags, uint16_t msgId, const VorpDeviceInfo* info)
{
    VorpFrameWriter frame;
    buildMessageHeader(frame, flags, msgId, 1);
    frame.u16(VorpCommand::PingResponse_DM);
    writeSource(frame);
    frame.u16(info ? info->manufacturerId : 0);
    frame.u16(info ? info->deviceId : 0);
    MessageFillInPhyAddress(frame, nullptr);
    send(frame, "GeneratePingResponse");
}

void VorpBaseDevice::GenerateDynamicAddressRequest(uint16_t flags)
{
    VorpFrameWriter frame;
    buildMessageHeader(
        frame, flags | VorpFlag::OneAttempt | VorpFlag::DynamicAddress | VorpFlag::DynamicAddress2, 0, 1);
    frame.u16(VorpCommand::DynamicAddressRequest_DM);
    frame.u16(getDeviceNumber());
    MessageFillInPhyAddress(frame, nullptr);
    send(frame, "GenerateDynamicAddressRequest");
}
