// A key press or release. The keyboard handler may rewrite the key code and
// the modifiers after construction (layouts, meta keys).
#pragma once

#include "event/Event.h"

class KeyboardEvent : public Event {
public:
    static constexpr uint8_t c_noCharacter = 255;

    // keyCode: the Linux input key code; character: its ASCII value, 255 when
    // it has none; modifiers: the meta keys held, as the keyboard handler keeps them.
    KeyboardEvent(EventType type, int32_t keyCode, uint8_t character, uint8_t modifiers)
        : Event(type)
        , m_keyCode(static_cast<uint32_t>(keyCode))
        , m_modifiers(modifiers)
        , m_character(character)
    {
    }

    uint32_t getKeyCode() const { return m_keyCode; }
    uint8_t getModifiers() const { return m_modifiers; }
    uint8_t getCharacter() const { return m_character; }
    void setKeyCode(uint32_t keyCode) { m_keyCode = keyCode; }
    void setModifiers(uint8_t modifiers) { m_modifiers = modifiers; }

private:
    uint32_t m_keyCode;
    uint8_t m_modifiers;
    uint8_t m_character;
};
