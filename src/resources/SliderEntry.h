// The definition of one bargraph slider in the drawing-resource file: a
// cursor's fields and three numbers of its own, kept as the file gives them.
#pragma once

#include "base/GfString.h"
#include "xml/XmlAttributes.h"

#include <cstdint>

class SliderEntry {
public:
    enum : int { Name = 2, BaseFile = 3, MultiColor = 4, IncRepeat = 5, MinSize = 6, FixedSize = 7 };

    SliderEntry() = default;
    virtual ~SliderEntry();

    // The ids above; others are ignored. Returns true.
    bool setAttribute(int id, const char* text, const XmlAttributes* attributes);

    GfString m_name;
    GfString m_baseFile;
    std::uint32_t m_multiColor = 0;
    std::uint32_t m_incRepeat = 0;
    std::uint32_t m_minSize = 0;
    std::uint32_t m_fixedSize = 0;
};
