// Builders of the panel's everyday traffic: channels, levels, strings,
// commands and custom events.
#include "vorp/VorpBaseDevice.h"

#include "kv/kvLog.h"
#include "vorp/VorpCommand.h"
#include "vorp/VorpFrameWriter.h"

void VorpBaseDevice::GenerateInputChannelON(uint16_t flags, uint16_t port, uint16_t channel)
{
    sendPortValue(VorpCommand::InputChannelON_DM, "GenerateInputChannelON", flags, 0, port, channel);
}

void VorpBaseDevice::GenerateInputChannelOFF(uint16_t flags, uint16_t port, uint16_t channel)
{
    sendPortValue(VorpCommand::InputChannelOFF_DM, "GenerateInputChannelOFF", flags, 0, port, channel);
}

void VorpBaseDevice::GenerateOutputChannelON(uint16_t flags, uint16_t msgId, uint16_t port, uint16_t channel)
{
    sendPortValue(VorpCommand::OutputChannelON_DM, "GenerateOutputChannelON", flags, msgId, port, channel);
}

void VorpBaseDevice::GenerateOutputChannelOFF(uint16_t flags, uint16_t msgId, uint16_t port, uint16_t channel)
{
    sendPortValue(VorpCommand::OutputChannelOFF_DM, "GenerateOutputChannelOFF", flags, msgId, port, channel);
}

void VorpBaseDevice::GenerateInputOutputChannelON(uint16_t flags, uint16_t port, uint16_t channel)
{
    sendPortValue(VorpCommand::InputOutputChannelON_DM, "GenerateInputOutputChannelON", flags, 0, port, channel);
}

void VorpBaseDevice::GenerateInputOutputChannelOFF(uint16_t flags, uint16_t port, uint16_t channel)
{
    sendPortValue(VorpCommand::InputOutputChannelOFF_DM, "GenerateInputOutputChannelOFF", flags, 0, port, channel);
}

void VorpBaseDevice::GenerateMessageLevelFromDevice(
    uint16_t flags, uint16_t port, uint16_t level, const VorpLevelValue& value)
{
    VorpFrameWriter frame;
    buildMessageHeader(frame, flags, 0, port);
    frame.u16(VorpCommand::LevelValue_DM);
    writeSource(frame, port);
    frame.u16(level);
    frame.u8(uint8_t(value.getType()));
    if (value.getType() == VorpLevelValue::Any) {
        kvLogWarn(m_log, "GenerateMessageLevelFromDevice Illegal VORP_LEVEL_ANY");
        frame.u8(0);
    } else if (const int width = VorpLevelValue::widthOf(value.getType())) {
        if (uint8_t* out = frame.reserve(size_t(width)))
            value.writeBigEndian(out);
    }
    send(frame, "GenerateMessageLevelFromDevice");
}

void VorpBaseDevice::sendText(
    uint16_t command, const char* builder, uint16_t flags, uint16_t port, const VorpString& text)
{
    VorpFrameWriter frame;
    buildMessageHeader(frame, flags, 0, port);
    frame.u16(command);
    writeSource(frame, port);
    writeText(frame, text);
    send(frame, builder);
}

void VorpBaseDevice::GenerateString(uint16_t flags, uint16_t port, const VorpString& text)
{
    sendText(VorpCommand::String_DM, "GenerateString", flags, port, text);
}

void VorpBaseDevice::GenerateCommand(uint16_t flags, uint16_t port, const VorpString& text)
{
    sendText(VorpCommand::Command_DM, "GenerateCommand", flags, port, text);
}

void VorpBaseDevice::GenerateText0096(uint16_t flags, uint16_t port, const VorpString& text)
{
    sendText(VorpCommand::Text0096_DM, "GenerateText0096", flags, port, text);
}

void VorpBaseDevice::GenerateText0096(uint16_t flags, uint16_t msgId, uint16_t port, uint16_t code, const char* text)
{
    const VorpString view(text, VorpString::c_takeStrlen);
    VorpFrameWriter frame;
    buildMessageHeader(frame, flags, msgId, port);
    frame.u16(VorpCommand::Text0096_DM);
    writeSource(frame, port);
    frame.u16(code);
    writeText(frame, view);
    send(frame, "GenerateText0096");
}

void VorpBaseDevice::GenerateCustom(uint16_t flags, uint16_t port, uint16_t eventAddress, uint16_t eventType,
    uint16_t eventFlag, int32_t value1, int32_t value2, int32_t value3, const VorpString& text, const VorpString& data)
{
    VorpFrameWriter frame;
    buildMessageHeader(frame, flags, 0, port);
    frame.u16(VorpCommand::Custom_DM);
    writeSource(frame, port);
    frame.u16(eventAddress);
    frame.u16(eventType);
    frame.u16(eventFlag);
    frame.u32(uint32_t(value1));
    frame.u32(uint32_t(value2));
    frame.u32(uint32_t(value3));
    writeText(frame, text);
    // The data block travels only as 8-bit bytes; anything else goes empty.
    if (data.type() != 1) {
        frame.u16(0);
    } else if (data.length() > 0xFFFF) {
        frame.fail();
    } else {
        frame.u16(uint16_t(data.length()));
        frame.bytes(data.text(), data.length());
    }
    send(frame, "GenerateCustom");
}
