#include "command/KeyCodeMap.h"

#include <linux/input-event-codes.h>

namespace {

struct KeyPair {
    int32_t linuxKey;
    uint8_t panelKey;
};

// Order matters: a later pair overwrites an earlier one in either direction,
// so PAUSE and SYSRQ end on their second codes, and 157 and 13 on the later keys.
constexpr KeyPair c_pairs[] = {
    { KEY_BACKSPACE, 8 },
    { KEY_ESC, 27 },
    { KEY_ENTER, 13 },
    { KEY_DELETE, 146 },
    { KEY_CAPSLOCK, 144 },
    { KEY_F1, 131 },
    { KEY_F2, 132 },
    { KEY_F3, 133 },
    { KEY_F4, 134 },
    { KEY_F5, 135 },
    { KEY_F6, 136 },
    { KEY_F7, 137 },
    { KEY_F8, 138 },
    { KEY_F9, 139 },
    { KEY_F10, 140 },
    { KEY_SCROLLLOCK, 151 },
    { KEY_F11, 141 },
    { KEY_F12, 142 },
    { KEY_RIGHTMETA, 157 },
    { KEY_LEFTMETA, 157 },
    { KEY_PAUSE, 152 },
    { KEY_PAUSE, 153 },
    { KEY_SYSRQ, 154 },
    { KEY_SYSRQ, 155 },
    { KEY_HOME, 147 },
    { KEY_UP, 159 },
    { KEY_PAGEUP, 149 },
    { KEY_LEFT, 161 },
    { KEY_RIGHT, 162 },
    { KEY_END, 148 },
    { KEY_DOWN, 160 },
    { KEY_PAGEDOWN, 150 },
    { KEY_INSERT, 145 },
    { KEY_COMPOSE, 158 },
    { KEY_TAB, 156 },
    { KEY_NUMLOCK, 143 },
    { KEY_KPENTER, 13 },
};

} // namespace

KeyCodeMap::KeyCodeMap()
{
    for (const KeyPair& pair : c_pairs)
        insert(pair.linuxKey, pair.panelKey);
}

void KeyCodeMap::insert(int32_t linuxKey, uint8_t panelKey)
{
    m_toPanel[linuxKey] = panelKey;
    m_toLinux[panelKey] = linuxKey;
}

uint8_t KeyCodeMap::toPanelKey(uint32_t linuxKeyCode) const
{
    auto it = m_toPanel.find(static_cast<int32_t>(linuxKeyCode));
    return it != m_toPanel.end() ? it->second : c_noPanelKey;
}

int32_t KeyCodeMap::toLinuxKey(uint8_t panelKey) const
{
    auto it = m_toLinux.find(panelKey);
    return it != m_toLinux.end() ? it->second : c_noLinuxKey;
}
