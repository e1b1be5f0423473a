// The panel's hard buttons as an input event device: key 256 is the
// touch-sensor button ('E' packet, its state), key 337 the position switch
// ('P' packet, position 0, flipped up while the switch is released). A
// packet goes to the parser once per synchronisation report that follows a
// key event that built it, so scan codes (EV_MSC) and other events never
// repeat it.
#pragma once

#include "input/InputDevice.h"
#include "input/InputEventRecord.h"
#include "input/InputPacketSink.h"

#include <array>
#include <functional>

class ExtButtonDevice : public InputDevice {
public:
    static constexpr uint16_t c_buttonKey = 256;
    static constexpr uint16_t c_positionKey = 337;

    ExtButtonDevice(const std::string& path, InputPacketSink* sink);

    // The base open; then, on boards with a position switch, the switch's
    // state at the time is reported as an event would.
    bool openDev() override;
    bool readInput() override;

    // Whether the board has a position switch (the platform's answer by
    // default).
    void setPositionSwitchQuery(std::function<bool()> query) { m_hasPositionSwitch = std::move(query); }

private:
    // index: the event's place in the read that brought it.
    bool handleBtnInput(const InputEventRecord& event, size_t index = 0);
    void dispatch();

    std::array<uint8_t, InputPacketSink::c_packetLength> m_packet {};
    std::array<uint8_t, c_readBytes> m_events {};
    bool m_pending = false;
    std::function<bool()> m_hasPositionSwitch;
};
