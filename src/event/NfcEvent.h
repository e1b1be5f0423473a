// NFC tag data from the sensor link. The event keeps its own copy of the data
// with a terminating NUL, so the poster's buffer may go at once.
#pragma once

#include "event/Event.h"

#include <memory>

class NfcEvent : public Event {
public:
    // first and source: the first two bytes of the sensor link's NFC record.
    // A copy that cannot be allocated leaves a length of 0 and one NUL byte.
    NfcEvent(EventType type, uint32_t first, uint32_t source, const uint8_t* data, uint32_t length);
    ~NfcEvent() override;

    uint32_t getFirst() const { return m_first; }
    uint32_t getSource() const { return m_source; }
    // length + 1 bytes, the last one NUL.
    const uint8_t* getData() const;
    uint32_t getLength() const { return m_length; }

private:
    uint32_t m_first;
    uint32_t m_source;
    std::unique_ptr<uint8_t[]> m_data;
    uint32_t m_length = 0;
};
