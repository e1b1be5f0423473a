// One font of a font file: its number, the font file (relative to the system
// or project font directory), display name, size, face index and system
// flag, and the font object realize makes from them.
#pragma once

#include "base/GfString.h"
#include "graphics/GfFont.h"
#include "xml/XmlAttributes.h"

#include <cstdint>
#include <memory>

class FontEntry {
public:
    // Element ids of a font record.
    enum : int { FileId = 2, NameId, SizeId, FaceIndexId };

    FontEntry(std::uint32_t number, std::uint32_t system);
    FontEntry(std::uint32_t number, const GfString& file, const GfString& name, std::int32_t size,
        std::int32_t faceIndex, std::uint32_t system);
    virtual ~FontEntry();
    FontEntry(const FontEntry&) = delete;
    FontEntry& operator=(const FontEntry&) = delete;

    // One child element of a font element; true for every id.
    bool setAttribute(int id, const char* text, const XmlAttributes* attributes);
    // Makes the entry's font object afresh.
    void realize();
    // A new font object opened and sized from the entry (its own directory).
    std::shared_ptr<GfFont> openFont() const;

    std::uint32_t m_number;
    GfString m_file;
    GfString m_name;
    std::int32_t m_size = 0;
    std::int32_t m_faceIndex = 0;
    std::uint32_t m_system;
    // Shared with the text code: a font replaced or removed here stays alive
    // while the drawing thread still draws with it.
    std::shared_ptr<GfFont> m_font;
};
