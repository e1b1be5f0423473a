// One popup effect of the drawing-resource file: its number and its name as
// written, the escape "%FT" included.
#pragma once

#include "base/GfString.h"
#include "xml/XmlAttributes.h"

#include <cstdint>

class PopEffEntry {
public:
    enum : int { NameId = 2, NumberId };

    PopEffEntry() = default;
    virtual ~PopEffEntry() = default;
    PopEffEntry(const PopEffEntry&) = delete;
    PopEffEntry& operator=(const PopEffEntry&) = delete;

    // One child element of a popupEffect element; true for every id.
    bool setAttribute(int id, const char* text, const XmlAttributes* attributes);
    void realize() { }

    std::uint32_t m_number = 0;
    GfString m_name;
};
