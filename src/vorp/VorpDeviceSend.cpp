// What the panel's router sends through the device, checked against the
// port table.
#include "vorp/VorpDevice.h"

#include "kv/kvLog.h"
#include "vorp/VorpCommand.h"
#include "vorp/VorpListener.h"

#include <cstring>

// Sends the panel's strings, commands, custom events, levels and channel changes, after checking
// the port, and the level or channel where one is given, against the port table. A refused call
// returns -1 before anything is sent; 0 says only that the message was passed to its Generate
// method. Port records are read under StateLock, which is released before the message is generated
// or a listener is called. The shorter overloads fill in defaults and end in the full one, so the
// checks stand in one place. Status, standby and identify messages involve no port and skip the
// check.
int VorpDevice::sndString(int number, const VorpString& text)
{
    {
        StateLock lock(*this);
        const VorpPortInfo* p = port(number, "VorpDevice::sndString - invalid port = %d");
        if (!p)
            return -1;
        if (!p->isRxOn()) {
            kvLogWarn(m_log, "VorpDevice::sndString - rxOn not true");
            return -1;
        }
    }
    // Reached only when the port exists and its rxOn is true; the block above ends first so that
    // the state lock is not held while sending.
    GenerateString(0, uint16_t(number), text);
    return 0;
}

int VorpDevice::sndString(int number, const char* text, int length)
{
    // A negative length counts as empty text: -1 becomes 0, where a bare cast to uint32_t would
    // give 4294967295.
    return sndString(number, VorpString(text, length < 0 ? 0 : uint32_t(length)));
}

// Needs only a known port. Unlike sndString it does not ask for rxOn, so a command goes out even
// while strings for the same port are refused.
int VorpDevice::sndCommand(int number, const VorpString& text)
{
    if (getPortIndex(number) < 0) {
        kvLogError(m_log, "Couldn't find port in sndCommand");
        return -1;
    }
    GenerateCommand(0, uint16_t(number), text);
    return 0;
}

int VorpDevice::sndCommand(int number, const char* text, int length)
{
    return sndCommand(number, VorpString(text, length < 0 ? 0 : uint32_t(length)));
}

int VorpDevice::sndCommand(int number, const char* text)
{
    return sndCommand(number, VorpString(text, VorpString::c_takeStrlen));
}

// An unknown port gives -1 without a log entry, so the return value is the caller's only sign that
// nothing was sent.
int VorpDevice::sndCustomEvent(int number, uint16_t eventAddress, uint16_t eventType, uint16_t eventFlag,
    int32_t value1, int32_t value2, int32_t value3, const VorpString& text, const VorpString& data)
{
    if (getPortIndex(number) < 0)
        return -1;
    GenerateCustom(0, uint16_t(number), eventAddress, eventType, eventFlag, value1, value2, value3, text, data);
    return 0;
}

int VorpDevice::sndCustomEvent(int number, uint16_t eventAddress, uint16_t eventType, uint16_t eventFlag,
    int32_t value1, int32_t value2, int32_t value3, const VorpString& text)
{
    return sndCustomEvent(number, eventAddress, eventType, eventFlag, value1, value2, value3, text, VorpString());
}

int VorpDevice::sndCustomEvent(int number, uint16_t eventAddress, uint16_t eventType, uint16_t eventFlag,
    int32_t value1, int32_t value2, int32_t value3)
{
    return sndCustomEvent(
        number, eventAddress, eventType, eventFlag, value1, value2, value3, VorpString(), VorpString());
}

int VorpDevice::setLevel(int number, int level, const VorpLevelValue& value)
{
    {
        StateLock lock(*this);
        const VorpPortInfo* p = port(number, nullptr);
        if (!p) {
            kvLogWarn(m_log, "setLevel: invalid portList entry");
            return -1;
        }
        // The range starts at 0, not 1: level 0 is sent like any other.
        if (level < 0 || level > p->getLevelCount()) {
            // With a level count of 3, levels 0 to 3 pass and 4 is refused.
            kvLogWarn(m_log, "setLevel: invalid level number");
            return -1;
        }
    }
    // The casts below rely on the range check above: unchecked, level -1 would go out as 65535.
    GenerateMessageLevelFromDevice(0, uint16_t(number), uint16_t(level), value);
    forEachListener([&](VorpListener& l) { l.onLevelEvent(uint16_t(number), uint16_t(level), value); });
    return 0;
}

int VorpDevice::setLevel(int number, int level, uint8_t value)
{
    return setLevel(number, level, VorpLevelValue(value));
}

// Shared check of the channel setters. Channels count from 1, so with 8 channels 1 and 8 pass
// while 0 and 9 fail. A null channelError keeps a bad channel out of the log; otherwise the format
// must take the channel first and the port second.
bool VorpDevice::hasChannel(int number, int channel, const char* portError, const char* channelError)
{
    StateLock lock(*this);
    const VorpPortInfo* p = port(number, portError);
    if (!p)
        return false;
    if (channel < 1 || channel > p->getChannelCount()) {
        if (channelError)
            kvLogError(m_log, channelError, channel, number);
        return false;
    }
    return true;
}

// Passes no error texts to hasChannel, so a bad channel is refused without a log entry here. After
// sending, the listeners are told of the new state as well.
int VorpDevice::setOutputChannel(int number, int channel, bool on)
{
    if (!hasChannel(number, channel, nullptr, nullptr))
        return -1;
    if (on)
        GenerateOutputChannelON(0, 0, uint16_t(number), uint16_t(channel));
    else
        GenerateOutputChannelOFF(0, 0, uint16_t(number), uint16_t(channel));
    forEachListener([=](VorpListener& l) { l.onChannelEvent(uint16_t(number), uint16_t(channel), on); });
    return 0;
}

int VorpDevice::setInputOutputChannel(int number, int channel, bool on)
{
    if (!hasChannel(number, channel, "VorpDevice::setInputOutputChannel - port %d is invalid",
            "VorpDevice::setInputOutputChannel - channel %d doesn't exist on port %d"))
        return -1;
    if (on)
        GenerateInputOutputChannelON(0, uint16_t(number), uint16_t(channel));
    else
        GenerateInputOutputChannelOFF(0, uint16_t(number), uint16_t(channel));
    forEachListener([=](VorpListener& l) { l.onChannelEvent(uint16_t(number), uint16_t(channel), on); });
    return 0;
}

// Sends the change but does not call the listeners, unlike the two setters above.
int VorpDevice::setInputChannel(int number, int channel, bool on)
{
    if (!hasChannel(number, channel, "VorpDevice::setInputChannel - port %d is invalid",
            "VorpDevice::setInputChannel - channel %d doesn't exist on port %d"))
        return -1;
    if (on)
        GenerateInputChannelON(0, uint16_t(number), uint16_t(channel));
    else
        GenerateInputChannelOFF(0, uint16_t(number), uint16_t(channel));
    return 0;
}

void VorpDevice::sendMasterStatusRequest()
{
    GenerateMasterStatusRequest(0);
}

void VorpDevice::sendStandbyRequest(uint8_t value)
{
    GenerateStandbyRequest(0, value);
}

void VorpDevice::sendStandbyPingRequest()
{
    GenerateStandbyPingRequest(0);
}

void VorpDevice::respondToIDMode(uint16_t newDeviceNumber, int value)
{
    const uint16_t device = getDeviceNumber(), system = getSystemNumber();
    kvLogWarn(m_log, "VorpDevice::respondToIDMode(%d,%d,%d,%d)", device, system, newDeviceNumber, value);
    // The answer must carry the number the device had when asked, so it is generated before
    // setDeviceNumber. A device 10001 told to become 10050 answers as 10001 and changes
    // afterwards.
    GenerateIdentifyModeResponse(0, 0, device, system);
    setDeviceNumber(newDeviceNumber);
}
