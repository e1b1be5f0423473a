// What the application hears from the master through the panel's protocol
// device: channel, level, string and command traffic, the master's time and
// requests, and every change of the device's connection state.
//
// Calls come on the thread of the transport that received the message (the
// connection state and the deferred reboot also from the stack's thread).
// Texts, times and byte ranges handed over live only for the call. A
// listener must not block its thread for long; it may call the device back,
// which holds none of its own locks while calling out. Every operation does
// nothing by default, so a listener implements what it needs.
#pragma once

#include "vorp/VorpLevelValue.h"
#include "vorp/VorpString.h"

#include <cstdint>
#include <ctime>

class VorpListener {
public:
    virtual ~VorpListener() = default;

    virtual void onChannelEvent(uint16_t /*port*/, uint16_t /*channel*/, bool /*on*/) { }
    virtual void onLevelEvent(uint16_t /*port*/, uint16_t /*level*/, const VorpLevelValue& /*value*/) { }
    virtual void onStringEvent(uint16_t /*port*/, const VorpString& /*text*/) { }
    virtual void onCommandEvent(uint16_t /*port*/, const VorpString& /*text*/) { }
    virtual void onBlinkEvent(bool /*ledOn*/, const std::tm& /*masterTime*/) { }
    // The master asks for a restart; whoever listens decides how to do it.
    virtual void onRebootEvent(uint16_t /*value*/) { }
    virtual void onOnlineEvent(uint8_t /*connectionState*/) { }
    virtual void onDeviceNumber(uint16_t /*system*/, uint16_t /*device*/) { }
    virtual void onDynamicAddress(uint16_t /*device*/) { }
    virtual void onTimeDateEvent(const std::tm& /*time*/) { }
    virtual void onIdentifyModeEvent(
        uint8_t /*flags*/, uint16_t /*wordB*/, uint16_t /*wordA*/, const VorpString& /*text*/)
    {
    }
    // 0 or more accepts the serial number.
    virtual int onSerialNumber(const uint8_t* /*serial*/, int /*length*/) { return -1; }
    // text: zero-terminated, at most 30 characters.
    virtual void onMasterStatus(uint16_t /*port*/, const char* /*text*/) { }
    virtual void onStandbyResponse(uint8_t /*value*/) { }
    virtual void onGoToStandby(uint8_t /*value*/) { }
    virtual void onStandbyPingResponse(
        uint16_t /*wordA*/, const std::tm& /*time*/, uint16_t /*wordB*/, const uint8_t* /*further*/, int /*count*/)
    {
    }
    virtual void onPingRequest() { }
};
