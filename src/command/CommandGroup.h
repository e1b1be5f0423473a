// One of the four command groups the parser offers each command to, in order:
// button, page, panel, list.
#pragma once

#include <cstddef>
#include <cstdint>

class CommandGroup {
public:
    virtual ~CommandGroup() = default;
    // text: the whole command with its code, NUL-terminated twice, writable;
    // length counts its bytes, as compact forms carry raw bytes that may be 0.
    // Non-zero when the group knew the key and executed the command.
    virtual int parseCommand(uint16_t port, uint32_t key, char* text, std::size_t length) = 0;
};
