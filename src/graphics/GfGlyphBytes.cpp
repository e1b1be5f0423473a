/*
 * Frees the old bytes before asking for new ones, and treats a request for zero or fewer bytes as
 * a success that holds nothing.
 */
#include "graphics/GfGlyphBytes.h"

#include "base/Logger.h"

bool GfGlyphBytes::allocate(std::int64_t n, const char* owner)
{
    m_bytes.reset();
    if (n <= 0)
        return true;
    m_bytes.reset(static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(n))));
    if (!m_bytes) {
        Logger::Instance()->Print("!!! %s malloc() out of memory !!!\n", owner);
        return false;
    }
    return true;
}
