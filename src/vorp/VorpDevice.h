// The panel's protocol device: its port table (channel and level counts, the
// value types each level takes) and the operations through which the
// panel's router sends channels, levels, strings, commands and custom events
// to the master and the manager configures the device.
//
// Every send checks the port (numbered from 1) and the channel or level
// against the table, builds its message and queues it; channel and level
// sends also tell the device's listeners, so the panel's own elements see
// what the panel reported. Sends return 0 when the message was queued and
// -1 when the table refused it. Changed counts and types reach the master
// with the next parametric information; added or changed device-information
// records reach a registered master at once.
#pragma once

#include "vorp/VorpDeviceHandler.h"

#include <cstdint>

class KvMsgFilter;

class VorpDevice : public VorpDeviceHandler {
public:
    VorpDevice() = default;

    // Configuration.
    int setPortCount(int count);
    int setChannelCount(int port, int count);
    int setLevelCount(int port, int count);
    int getChannelCount(int port);
    int getLevelCount(int port);
    void setLevelType(int port, int level, uint32_t set);
    void addLevelType(int port, int level, uint32_t bits);
    void setStringSize(int bytes);
    void setCommandSize(int bytes);
    int addDeviceInfo(uint16_t flags, uint8_t objectId, uint8_t parentId, uint16_t manufacturerId, uint16_t deviceId,
        uint16_t firmwareId, const uint8_t* serialNumber, const char* version, const char* name,
        const char* manufacturer);
    // A null pointer leaves its field as it is.
    int changeDeviceInfo(uint8_t objectId, const uint16_t* flags, const uint8_t* parentId,
        const uint16_t* manufacturerId, const uint16_t* deviceId, const uint16_t* firmwareId,
        const uint8_t* serialNumber, const char* version, const char* name, const char* manufacturer);
    // The credentials the master authenticates the panel with (null keeps
    // one); a change makes a registered device register again.
    void SetUserPassword(const char* user, const char* password);
    // The queue owns the filter from now on.
    void addMsgFilter(KvMsgFilter* filter);

    // Sends.
    int sndString(int port, const VorpString& text);
    int sndString(int port, const char* text, int length);
    int sndCommand(int port, const VorpString& text);
    int sndCommand(int port, const char* text, int length);
    int sndCommand(int port, const char* text);
    int sndCustomEvent(int port, uint16_t eventAddress, uint16_t eventType, uint16_t eventFlag, int32_t value1,
        int32_t value2, int32_t value3, const VorpString& text, const VorpString& data);
    int sndCustomEvent(int port, uint16_t eventAddress, uint16_t eventType, uint16_t eventFlag, int32_t value1,
        int32_t value2, int32_t value3, const VorpString& text);
    int sndCustomEvent(int port, uint16_t eventAddress, uint16_t eventType, uint16_t eventFlag, int32_t value1,
        int32_t value2, int32_t value3);
    int setLevel(int port, int level, const VorpLevelValue& value);
    int setLevel(int port, int level, uint8_t value);
    int setOutputChannel(int port, int channel, bool on);
    int setInputOutputChannel(int port, int channel, bool on);
    int setInputChannel(int port, int channel, bool on);
    void sendMasterStatusRequest();
    void sendStandbyRequest(uint8_t value);
    void sendStandbyPingRequest();
    // The device keeps no level values.
    int getLevel() { return -1; }
    void respondToIDMode(uint16_t newDeviceNumber, int value);

private:
    // The port's entry, null (logged with the given format) when there is none.
    VorpPortInfo* port(int port, const char* errorFormat);
    // Whether the channel exists on the port, for the channel sends.
    bool hasChannel(int port, int channel, const char* portError, const char* channelError);
};
