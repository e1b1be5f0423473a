// The web-control client's keyboard: key symbols of the remote framebuffer
// protocol become Linux key codes and go through the panel's keyboard
// machinery (modifiers, ASCII, keypad, hot keys), each modifier release
// clearing its own bit. It reads no device; its events go to the host.
#pragma once

#include "input/KeyboardHandler.h"

#include <cstdint>

class SrfbProtoHost;

class VNCServerKeyboardHandler : public KeyboardHandler {
public:
    explicit VNCServerKeyboardHandler(SrfbProtoHost* host)
        : m_host(host)
    {
    }

    bool readData() override { return false; }
    bool processData() override { return false; }
    void postEvent(Event* event) override;

    // 1 when a key code was processed, 0 for an unknown symbol.
    int processKey(uint32_t keySymbol, bool down);
    // The Linux key code of a symbol of the protocol's table, 0 for others.
    static int keyCodeOfSymbol(uint32_t keySymbol);

private:
    SrfbProtoHost* m_host;
};
