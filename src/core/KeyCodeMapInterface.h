// Linux input key codes to the panel's key codes, as the keyboard pass-through
// needs them. FIXME: the command language's KeyCodeMap implements it once it
// lands; until then a master built without one knows no panel codes.
#pragma once

#include <cstdint>

class KeyCodeMapInterface {
public:
    static constexpr uint8_t c_noPanelKey = 255;

    virtual ~KeyCodeMapInterface() = default;

    // The panel key code of a Linux key code; c_noPanelKey when it has none.
    virtual uint8_t toPanelKey(uint32_t linuxKeyCode) const = 0;
};
