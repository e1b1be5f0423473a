/*
 * Returns a call line to its declared defaults and copies texts into its fixed-size fields.
 */
#include "sip/SipLine.h"

#include <cstring>

void SipLine::reset(uint32_t voipPort)
{
    *this = SipLine();
    port = voipPort;
}

void SipLine::setText(char (&field)[c_textSize], const char* text)
{
    // The zero fill also ends a text that strncpy cuts at 299 characters.
    std::memset(field, 0, sizeof field);
    if (text)
        std::strncpy(field, text, c_textSize - 1);
}
