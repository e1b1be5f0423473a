// The table that turns a font number into a font (GfFont) the text code can
// draw with, filled from the system font file and the project's font file.
// It owns its entries, realizes their fonts, answers a number without an
// entry with font 1, removes the project's fonts when a new project comes,
// and derives scaled copies of a font for pages scaled to the screen, reusing
// an existing font of the same file and size where one exists.
//
// Threads: the loading thread fills and extends the list (realize, scaled
// copies, project removal) while the drawing thread looks fonts up, so the
// table and the scale cache sit behind one lock; no font is opened or closed
// while it is held. getFont hands out a shared font, so a font that the
// loading thread removes or replaces stays alive while the drawing thread
// still draws with it.
#pragma once

#include "graphics/GfFont.h"
#include "resources/FontEntry.h"
#include "resources/NumberedEntryTable.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

// A scale factor with 8 fraction bits (256 is 1.0).
using GfFixed = std::int32_t;

class FontList {
public:
    static FontList* getInstance();

    FontList();
    virtual ~FontList();
    FontList(const FontList&) = delete;
    FontList& operator=(const FontList&) = delete;

    // Stores the entry at its number (the list owns it); null is ignored.
    void addFont(FontEntry* entry);
    // The entry of number, else the entry in slot 1, else null. For the
    // loading thread: the entry goes when it is replaced or removed.
    const FontEntry* getFontEntry(std::uint32_t number) const;
    // The font of getFontEntry's entry, or null.
    std::shared_ptr<GfFont> getFont(std::uint32_t number) const;
    // The number of a font like number's, sized for scale.
    std::uint32_t getScaledFont(const GfFixed& scale, std::uint32_t number, bool linear);
    void realize();
    void removeProjectFonts();
    void clear();

    std::size_t slotCount() const;
    std::uint32_t highestNumber() const;

private:
    struct ScaleRecord {
        GfFixed scale;
        std::uint32_t number;
    };

    static std::int32_t scaledSize(std::int32_t size, GfFixed scale, bool linear);

    mutable std::mutex m_mutex;
    NumberedEntryTable<FontEntry> m_fonts;
    std::multimap<std::uint32_t, ScaleRecord> m_scaleCache;
};
