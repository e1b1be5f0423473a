/*
 * Loads the images of one border style: four edges and four corners, each as a plain image, an
 * alpha image and a copy of the alpha image. The constructor looks up the style's record, then
 * runs loadPiece for each index with loadEdge or loadCorner as the loader. Failures add up in
 * m_error instead of stopping the load.
 */
#include "graphics/BorderBitmaps.h"

#include "base/Logger.h"
#include "graphics/GfImageFactory.h"

namespace {

// The order fixes the array index: 2 is the "_t" edge but the "_bl" corner.
const char* const c_edgeSuffixes[] = { "_l", "_r", "_t", "_b" };
const char* const c_cornerSuffixes[] = { "_tl", "_tr", "_bl", "_br" };
const char* const c_alphaExtension = "_alpha.png";
const char* const c_plainExtension = ".png";

bool hasPixels(const GfImage* image)
{
    return image && image->hasPixels();
}

} // namespace

BorderBitmaps::BorderBitmaps(const GfString& name, const BorderSource& source)
    : m_error(name.empty() ? c_errorEmptyName : 0)
{
    BorderRecord record;
    if (!source.findBorder(name, record)) {
        // An empty name is still looked up, so both errors can be set together.
        m_error |= c_errorNoRecord;
        Logger::Instance()->Log(LogCat::Border, LogLevel::Warn, "BorderData Error=%d style=[%s] basefile=[%s]", m_error,
            name.c_str(), m_baseFile.c_str());
        return;
    }
    m_baseFile = std::move(record.baseFile);
    m_fill = record.fill;
    m_text = record.text;
    for (std::size_t index = 0; index < 4; ++index)
        if (!loadPiece(loadEdge, index, m_baseFile, m_edges, m_edgeAlphas, m_edgeAlphaCopies))
            m_error |= c_errorMissingPiece;
    for (std::size_t index = 0; index < 4; ++index)
        if (!loadPiece(loadCorner, index, m_baseFile, m_corners, m_cornerAlphas, m_cornerAlphaCopies))
            m_error |= c_errorMissingPiece;
    // Set even when pieces are missing: a found record is enough, and getSize then counts whatever
    // images exist.
    m_loaded = true;
    if (m_error == 0)
        Logger::Instance()->Log(LogCat::Border, LogLevel::Diag, "BorderData Success! style=[%s] basefile=[%s]",
            name.c_str(), m_baseFile.c_str());
    else
        Logger::Instance()->Log(LogCat::Border, LogLevel::Warn, "BorderData Error=%d style=[%s] basefile=[%s]", m_error,
            name.c_str(), m_baseFile.c_str());
}

std::uint32_t BorderBitmaps::getSize() const
{
    // Two images with cache sizes 100 and 50 give 154; without a record the result stays 4.
    std::uint32_t size = 4;
    if (!m_loaded)
        return size;
    for (const Pieces* pieces :
        { &m_edges, &m_edgeAlphas, &m_edgeAlphaCopies, &m_corners, &m_cornerAlphas, &m_cornerAlphaCopies })
        for (const auto& image : *pieces)
            if (image)
                size += image->getCacheSize();
    return size;
}

void BorderBitmaps::loadEdge(Pieces& target, std::size_t index, const GfString& base, const char* extension)
{
    if (index < 4)
        loadInto(target, index, c_edgeSuffixes[index], base, extension);
}

void BorderBitmaps::loadCorner(Pieces& target, std::size_t index, const GfString& base, const char* extension)
{
    if (index < 4)
        loadInto(target, index, c_cornerSuffixes[index], base, extension);
}

void BorderBitmaps::loadInto(
    Pieces& target, std::size_t index, const char* suffix, const GfString& base, const char* extension)
{
    // Base "frame" with "_tl" and "_alpha.png" gives "frame_tl_alpha.png".
    GfString file = base;
    file += suffix;
    file += extension;
    target[index].reset(GfImage::getFactory()->create(file));
}

bool BorderBitmaps::loadPiece(
    Loader load, std::size_t index, const GfString& base, Pieces& plain, Pieces& alpha, Pieces& alphaCopy)
{
    // The alpha image has to be loaded before its copy is made from it. The index must be 0 to 3,
    // as the arrays are also read here directly.
    load(alpha, index, base, c_alphaExtension);
    load(plain, index, base, c_plainExtension);
    alphaCopy[index].reset(GfImage::getFactory()->create(alpha[index].get()));
    // Either image with pixels is enough, so a piece without an alpha file is not an error.
    return hasPixels(alpha[index].get()) || hasPixels(plain[index].get());
}
