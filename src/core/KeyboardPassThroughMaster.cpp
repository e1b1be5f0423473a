#include "core/KeyboardPassThroughMaster.h"

#include "base/nStringVariant.h"
#include "core/KeyCodeMapInterface.h"
#include "event/KeyboardEvent.h"
#include "event/StringCommandDispatcher.h"

#include <cstring>

namespace {

constexpr uint8_t c_tab = 9;
constexpr uint8_t c_tabCode = 156;
constexpr uint8_t c_delete = 127;
constexpr uint8_t c_deleteCode = 8;

struct ModifierKey {
    uint32_t keyCode;
    uint8_t press;
    uint8_t release;
};

// Left and right control, shift and alt.
constexpr ModifierKey c_modifiers[] = {
    { 29, 128, 192 },
    { 97, 128, 192 },
    { 42, 130, 194 },
    { 54, 130, 194 },
    { 56, 129, 193 },
    { 100, 129, 193 },
};

} // namespace

KeyboardPassThroughMaster::KeyboardPassThroughMaster(
    const KeyCodeMapInterface* keyMap, StringCommandDispatcher* strings)
    : EventHandler(Join::Later)
    , m_keyMap(keyMap)
    , m_strings(strings)
{
    setEventMask(c_mask);
    joinRegistry();
}

KeyboardPassThroughMaster::~KeyboardPassThroughMaster()
{
    leaveRegistry();
}

int KeyboardPassThroughMaster::codeFor(bool press, uint32_t keyCode, uint8_t character) const
{
    uint8_t code = character;
    if (code == c_tab)
        code = c_tabCode;
    else if (code == c_delete)
        code = c_deleteCode;
    if (code != KeyboardEvent::c_noCharacter)
        return press ? code : -1;
    code = m_keyMap ? m_keyMap->toPanelKey(keyCode) : KeyCodeMapInterface::c_noPanelKey;
    if (code != KeyCodeMapInterface::c_noPanelKey)
        return press ? code : -1;
    for (const ModifierKey& modifier : c_modifiers)
        if (modifier.keyCode == keyCode)
            return press ? modifier.press : modifier.release;
    return -1;
}

void KeyboardPassThroughMaster::event(Event* event)
{
    const Event::EventType type = event->getType();
    if (type != Event::KeyDown && type != Event::KeyUp)
        return;
    const auto* key = static_cast<const KeyboardEvent*>(event);
    const int code = codeFor(type == Event::KeyDown, key->getKeyCode(), key->getCharacter());
    if (code < 0)
        return;
    char bytes[8];
    const std::size_t prefix = std::strlen(c_prefix);
    std::memcpy(bytes, c_prefix, prefix);
    bytes[prefix] = static_cast<char>(code);
    nStringVariant text(1);
    text.assign(bytes, prefix + 1);
    m_strings->sendString(c_port, &text);
}
