// The definition of one border in the drawing-resource file: its name, the
// base name of its bitmap files, its fill and text margins and the sizes the
// file gives, kept as the file gives them.
#pragma once

#include "base/GfString.h"
#include "xml/XmlAttributes.h"

#include <cstdint>

class BorderEntry {
public:
    // Element ids of a border record.
    enum : int {
        NameId = 2,
        BaseFileId,
        MultiColorId,
        FillLeftId,
        FillTopId,
        FillRightId,
        FillBottomId,
        TextLeftId,
        TextTopId,
        TextRightId,
        TextBottomId,
        IdealWidthId,
        IdealHeightId,
        MinWidthId,
        MinHeightId,
        IncWidthId,
        IncHeightId
    };

    BorderEntry() = default;
    virtual ~BorderEntry();
    BorderEntry(const BorderEntry&) = delete;
    BorderEntry& operator=(const BorderEntry&) = delete;

    // One child element of a border element; other ids are ignored. Returns
    // true.
    bool setParameter(int id, const char* text, const XmlAttributes* attributes);

    GfString m_name;
    GfString m_baseFile;
    std::uint32_t m_multiColor = 0;
    std::uint32_t m_fillLeft = 0;
    std::uint32_t m_fillTop = 0;
    std::uint32_t m_fillRight = 0;
    std::uint32_t m_fillBottom = 0;
    std::uint32_t m_textLeft = 0;
    std::uint32_t m_textTop = 0;
    std::uint32_t m_textRight = 0;
    std::uint32_t m_textBottom = 0;
    std::uint32_t m_idealWidth = 0;
    std::uint32_t m_idealHeight = 0;
    std::uint32_t m_minWidth = 0;
    std::uint32_t m_minHeight = 0;
    std::uint32_t m_incWidth = 0;
    std::uint32_t m_incHeight = 0;
};
