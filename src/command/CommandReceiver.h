// Where the button group delivers a parsed command: the elements under
// (port, address), whole or one of their states. The program's receiver is
// the address dispatcher (AddressCommandReceiver); tests record.
#pragma once

#include <cstdint>

class CommandData;

class CommandReceiver {
public:
    static constexpr int c_allStates = 32767;

    virtual ~CommandReceiver() = default;
    virtual void executeCommand(uint16_t port, uint16_t address, CommandData& data) = 0;
    // state: 0-based, or c_allStates.
    virtual void executeStateCommand(uint16_t port, uint16_t address, int state, CommandData& data) = 0;
};
