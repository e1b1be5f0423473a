// One icon of the project's icon file: its number and image file name.
#pragma once

#include "base/GfString.h"
#include "xml/XmlAttributes.h"

#include <cstdint>

class IconEntry {
public:
    static constexpr int c_FileId = 2; // the "file" element

    explicit IconEntry(std::uint32_t number)
        : number(number)
    {
    }
    virtual ~IconEntry();

    // "file" sets the file; other ids are ignored. Returns true.
    bool setAttribute(int id, const char* text, const XmlAttributes* attributes);

    GfString file;
    std::uint32_t number;
};
