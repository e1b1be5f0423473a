// Hands a keyboard attached to the panel through to the master: every key
// becomes the string "KEYE-" followed by one code byte, sent on port 1. The
// code is the key's character (tab as 156, delete as 8), else its panel key
// code; keys with neither pass only when they are a modifier (control, shift,
// alt, each with its own press and release code). Keys with a code pass on
// press only.
//
// The input manager creates it at the end of start-up with its events
// disabled and switches it with the master's keyboard mode. The keys it
// forwards are never logged: they may be passwords.
#pragma once

#include "event/EventHandler.h"

#include <cstdint>

class KeyCodeMapInterface;
class StringCommandDispatcher;

class KeyboardPassThroughMaster : public EventHandler {
public:
    static constexpr uint32_t c_mask = Event::KeyDown | Event::KeyUp;
    static constexpr uint16_t c_port = 1;
    static constexpr const char* c_prefix = "KEYE-";

    // keyMap: not owned, may be null (no panel codes); strings: the
    // dispatcher the key texts go to (not owned).
    KeyboardPassThroughMaster(const KeyCodeMapInterface* keyMap, StringCommandDispatcher* strings);
    ~KeyboardPassThroughMaster() override;

    void event(Event* event) override;

    // The code byte for a key, or -1 when the key sends nothing.
    int codeFor(bool press, uint32_t keyCode, uint8_t character) const;
    // Null when keys without a character have no panel code.
    const KeyCodeMapInterface* keyCodeMap() const { return m_keyMap; }

private:
    const KeyCodeMapInterface* m_keyMap;
    StringCommandDispatcher* m_strings;
};
