// The records of the panel's power, input, pointer, IR and hardware commands,
// as the panel group fills them and the panel reads them (see CommandData.h).
#pragma once

#include "event/CommandData.h"

#include <cstdint>

// An IR pulse: the IR port, the channel and the on and off times.
struct CmdIrPulseRecord {
    uint16_t port;
    uint16_t channel;
    uint16_t onTime;
    uint16_t offTime;
};
// A simulated touch: 0 release, 1 press, 3 move, any other a press and a release.
struct CmdTouchRecord {
    uint16_t action;
    uint16_t x;
    uint16_t y;
};
// An external LED: for mode 7 the colour, for any other mode the value.
struct CmdLedRecord {
    uint8_t led;
    uint32_t value;
    uint32_t colour;
    uint8_t mode;
};
// An operation on a button found by page and button name, at an offset
// from its edges (0, 0: its centre).
struct CmdButtonOperationRecord {
    int32_t xOffset;
    int32_t yOffset;
    uint8_t action;
    char page[CommandData::c_textSize];
    char button[CommandData::c_textSize];
};
