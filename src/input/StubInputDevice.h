// The device kinds the board may list but nothing reads yet (light, motion,
// NFC, IR, accelerometer, the plain hot-plug kind): they open like any
// device, and a read reports that it is not handled, so the wrangler drops
// the device rather than poll it again and again.
#pragma once

#include "input/InputDevice.h"

class StubInputDevice : public InputDevice {
public:
    // className names the kind in the read's message ("LightInputDevice").
    StubInputDevice(int type, const char* className, const std::string& path, InputPacketSink* sink);

    bool readInput() override;

private:
    const char* m_className;
};
