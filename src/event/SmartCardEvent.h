// A smart-card reader notice. The event keeps its own copy of the text: the
// reader's name with ReaderFound, the card's data as upper-case hexadecimal
// with CardFound.
#pragma once

#include "base/GfString.h"
#include "event/Event.h"

class SmartCardEvent : public Event {
public:
    enum Code : uint32_t { ReaderFound = 1, ReaderRemoved = 2, CardFound = 3, CardRemoved = 4 };

    // A null text is kept as the empty text.
    SmartCardEvent(EventType type, uint32_t code, const char* text);
    ~SmartCardEvent() override;

    uint32_t getCode() const { return m_code; }
    const char* getText() const { return m_text.c_str(); }

private:
    uint32_t m_code;
    GfString m_text;
};
