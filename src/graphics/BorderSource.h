// What a border's bitmaps are built from: the record of a border name, with
// its base file already placed in the border directory. The border registry
// above the graphics engine answers it; the engine only reads.
#pragma once

#include "base/GfString.h"

#include <array>
#include <cstdint>

struct BorderRecord {
    // Margins in the order left, top, right, bottom.
    using Margins = std::array<std::uint32_t, 4>;

    GfString baseFile;
    Margins fill {};
    Margins text {};
};

class BorderSource {
public:
    virtual ~BorderSource() = default;
    // False for an empty name or one without a record.
    virtual bool findBorder(const GfString& name, BorderRecord& record) const = 0;
};
