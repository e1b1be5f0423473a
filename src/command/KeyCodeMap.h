// Linux input key codes to the panel's own codes for keys without a printable
// character, and back. Each keyboard source builds one; read-only after
// construction, so any thread may look keys up.
#pragma once

#include "core/KeyCodeMapInterface.h"

#include <cstdint>
#include <map>

class KeyCodeMap : public KeyCodeMapInterface {
public:
    static constexpr int32_t c_noLinuxKey = 0;

    KeyCodeMap();

    // c_noPanelKey (255) when the key has no panel code.
    uint8_t toPanelKey(uint32_t linuxKeyCode) const override;
    // c_noLinuxKey (0) when the code has no key.
    int32_t toLinuxKey(uint8_t panelKey) const;

private:
    void insert(int32_t linuxKey, uint8_t panelKey);

    std::map<int32_t, uint8_t> m_toPanel;
    std::map<uint8_t, int32_t> m_toLinux;
};
