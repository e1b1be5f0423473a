/*
 * Maps fill codes 1 to 4 to key colours and slots by position, so code 3 gives 0x010001 and slot
 * 2; the chip calls return a member's text, which outlives the call.
 */
#include "phal/PHALVideoRGB.h"

uint32_t PHALVideoRGB::getColorGraphic(int fill)
{
    static const uint32_t c_keyColours[] = { 0x000001, 0x000101, 0x010001, 0x010101 };
    return fill >= 1 && fill <= 4 ? c_keyColours[fill - 1] : 0;
}

uint8_t PHALVideoRGB::getGraphicFillSlot(int fill)
{
    return fill >= 1 && fill <= 4 ? static_cast<uint8_t>(fill - 1) : 255;
}

const char* PHALVideoRGB::chipDump(uint8_t, uint8_t, int)
{
    m_chipText.clear();
    return m_chipText.c_str();
}

const char* PHALVideoRGB::chipWrite(uint8_t, uint8_t, int, uint8_t)
{
    m_chipText.clear();
    return m_chipText.c_str();
}
