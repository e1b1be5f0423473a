// The touch reader of a multi-touch screen that reports screen coordinates
// (no calibration): contacts 1 to 3 come from the device through mtdev as
// touch packets in the report layout of the single-touch reader, and each
// contact has its own press, move and release, posted as touch MouseEvents
// whose third value is the contact number.
//
// Each contact keeps its own last posted point and edge flags, so one finger
// neither hides another's move to the same point nor trips its edge rule.
#pragma once

#include "input/CalibratedTouchHandler.h"
#include "input/MtInputDevice.h"

#include <array>

class MtTouchHandler : public CalibratedTouchHandler {
public:
    static constexpr int c_maxContact = 3;

    // systemPath goes through the system root ("/dev/input/event0").
    explicit MtTouchHandler(const char* systemPath);
    ~MtTouchHandler() override;

    bool readData() override;
    bool isTouchDown() override { return buffer()[1] == 1; }
    bool isWakeOnly() override { return buffer()[1] == 2; }
    bool isCalibrated() override { return true; }
    EventPoint extractPosition() override;
    bool sendUnfiltered(const EventPoint& point, bool pressed) override;

    // The report entry of the device: one eight-byte touch packet.
    bool processTouchPacket(const uint8_t* packet) override;
    MtInputDevice& device() { return m_device; }
    int openAttempts() const { return m_openAttempts.load(); }

protected:
    // Releases are judged per contact.
    bool touchInProgress() const override { return true; }

private:
    struct ContactState {
        bool pressed = false;
        bool forceReport = false;
        bool lastAtEdge = false;
        bool lastOutside = false;
        EventPoint lastReport;
    };
    bool report(Event::EventType type, const EventPoint& point, bool pressed);

    MtInputDevice m_device;
    std::atomic<int> m_openAttempts { 0 };
    std::array<ContactState, c_maxContact + 1> m_contacts {};
};
