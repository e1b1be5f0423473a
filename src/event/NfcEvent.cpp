#include "event/NfcEvent.h"

#include <cstring>
#include <new>

namespace {
const uint8_t c_emptyData[1] = { 0 };
}

NfcEvent::NfcEvent(EventType type, uint32_t first, uint32_t source, const uint8_t* data, uint32_t length)
    : Event(type)
    , m_first(first)
    , m_source(source)
{
    if (!data)
        length = 0;
    m_data.reset(new (std::nothrow) uint8_t[static_cast<std::size_t>(length) + 1]);
    if (!m_data)
        return; // getData answers the shared empty text
    if (length > 0)
        std::memcpy(m_data.get(), data, length);
    m_length = length;
    m_data[m_length] = 0;
}

NfcEvent::~NfcEvent() = default;

const uint8_t* NfcEvent::getData() const
{
    return m_data ? m_data.get() : c_emptyData;
}
