// The definition of one joystick cursor in the drawing-resource file: its
// name, the base name of its image files and its colour mode, kept as the
// file gives them.
#pragma once

#include "base/GfString.h"
#include "xml/XmlAttributes.h"

#include <cstdint>

class CursorEntry {
public:
    enum : int { Name = 2, BaseFile = 3, MultiColor = 4 };

    CursorEntry() = default;
    virtual ~CursorEntry();

    // name, baseFile and multiColor; other ids are ignored. Returns true.
    bool setAttribute(int id, const char* text, const XmlAttributes* attributes);

    GfString m_name;
    GfString m_baseFile;
    std::uint32_t m_multiColor = 0;
};
