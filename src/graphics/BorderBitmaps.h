// The loaded pieces of one border: the plain bitmap, the alpha bitmap and a
// copy of the alpha bitmap of each edge and each corner, read from PNG files
// named after the record's base file, with the record's fill and text margins.
//
// A border's bitmaps are shared: the border cache's node holds them and every
// drawing that uses the border holds them too (BorderData::share), so a
// drawing keeps whole pieces while another thread replaces or evicts the
// border in the cache. Once built they are only read.
#pragma once

#include "graphics/BorderSource.h"
#include "graphics/GfImage.h"

#include <array>
#include <cstdint>
#include <memory>

class BorderBitmaps {
public:
    enum Edge : std::size_t { Left, Right, Top, Bottom };
    enum Corner : std::size_t { TopLeft, TopRight, BottomLeft, BottomRight };
    using Pieces = std::array<std::unique_ptr<GfImage>, 4>;

    // Error word bits.
    static constexpr int c_errorEmptyName = 1;
    static constexpr int c_errorNoRecord = 2;
    static constexpr int c_errorMissingPiece = 4;

    // Not loaded, no pieces.
    BorderBitmaps() = default;
    // Builds the border of name from source's record and logs the outcome.
    BorderBitmaps(const GfString& name, const BorderSource& source);
    BorderBitmaps(const BorderBitmaps&) = delete;
    BorderBitmaps& operator=(const BorderBitmaps&) = delete;

    // 4 when not loaded; else 4 plus every image's own cache size.
    std::uint32_t getSize() const;

    bool isLoaded() const { return m_loaded; }
    int getError() const { return m_error; }
    const GfString& getBaseFile() const { return m_baseFile; }
    const BorderRecord::Margins& getFill() const { return m_fill; }
    const BorderRecord::Margins& getText() const { return m_text; }

    GfImage* edge(Edge index) const { return m_edges[index].get(); }
    GfImage* edgeAlpha(Edge index) const { return m_edgeAlphas[index].get(); }
    GfImage* edgeAlphaCopy(Edge index) const { return m_edgeAlphaCopies[index].get(); }
    GfImage* corner(Corner index) const { return m_corners[index].get(); }
    GfImage* cornerAlpha(Corner index) const { return m_cornerAlphas[index].get(); }
    GfImage* cornerAlphaCopy(Corner index) const { return m_cornerAlphaCopies[index].get(); }

    // target[index] from base + the piece's suffix + extension; an index of 4
    // or more does nothing.
    static void loadEdge(Pieces& target, std::size_t index, const GfString& base, const char* extension);
    static void loadCorner(Pieces& target, std::size_t index, const GfString& base, const char* extension);

private:
    // The alpha bitmap, the plain bitmap and the alpha copy of one piece;
    // false when it has pixels in neither bitmap.
    using Loader = void (*)(Pieces&, std::size_t, const GfString&, const char*);
    static bool loadPiece(
        Loader load, std::size_t index, const GfString& base, Pieces& plain, Pieces& alpha, Pieces& alphaCopy);
    static void loadInto(
        Pieces& target, std::size_t index, const char* suffix, const GfString& base, const char* extension);

    bool m_loaded = false;
    int m_error = 0;
    GfString m_baseFile;
    BorderRecord::Margins m_fill {};
    BorderRecord::Margins m_text {};
    Pieces m_edges;
    Pieces m_edgeAlphas;
    Pieces m_edgeAlphaCopies;
    Pieces m_corners;
    Pieces m_cornerAlphas;
    Pieces m_cornerAlphaCopies;
};
