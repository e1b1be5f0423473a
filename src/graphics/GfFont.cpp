/*
 * Turns characters into glyph indexes, and glyph indexes into rendered, cached glyphs, for one
 * face at one size. setFontFile opens the face and setSize scales it; both first drop the shaper
 * and the laid-out lines, and a face opened or resized gets a new glyph number, so older cache
 * entries stop matching. A glyph request goes through fontIdOf to a cache key and renders only on
 * a miss. glyphLocked and charToGlyphLocked expect the caller to hold the library lock, which lets
 * the batch calls take it once for a whole run.
 */
#include "graphics/GfFont.h"

#include "base/Logger.h"
#include "graphics/GfFontEngine.h"
#include "graphics/GfFontShaper.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <array>

namespace {

constexpr FT_UInt c_dpi = 96;
constexpr std::uint32_t c_symbolAlias = 0xF000;
constexpr std::uint32_t c_cmapTag = FT_MAKE_TAG('c', 'm', 'a', 'p');

// What the last look-up of a glyph id gave, for 64 ids: a text repeats few
// glyphs many times. An id that takes another's slot is looked up again.
template <typename T> class GlyphMemo {
public:
    template <typename LookUp> T get(std::uint32_t glyph, LookUp lookUp)
    {
        // Ids 64 apart share a slot: 5 and 69 both land in slot 5, so a text alternating between
        // them looks up each time.
        Slot& slot = m_slots[glyph % m_slots.size()];
        if (slot.glyph != glyph)
            slot = Slot { glyph, lookUp() };
        return slot.value;
    }

private:
    struct Slot {
        // Marks an empty slot. Callers must filter out this id before get, or it would match an
        // unused slot and return the default value; both do so with their upper limit on glyph
        // ids.
        std::uint32_t glyph = ~0u;
        T value {};
    };
    std::array<Slot, 64> m_slots {};
};
constexpr int c_missingTable = 2;

} // namespace

GfFont::GfFont(std::int32_t fontNumber)
    : m_engine(GfFontEngine::getInstance())
    , m_fontNumber(fontNumber)
{
    newGlyphNumber();
}

GfFont::~GfFont()
{
    // The shaper was built on this font's face, so the font's reference to it goes before the face
    // is closed.
    m_shaper.reset();
    {
        GfFontEngine::LibraryLock lock(m_engine);
        closeFace();
    }
    m_engine->releaseGlyphNumber(m_glyphNumber);
}

// Each face and size gets a glyph number of its own, so that no glyph
// rendered before (another file, another size) answers for this one.
void GfFont::newGlyphNumber()
{
    // Releasing a number also drops its font ids in the engine, so the ids remembered here would
    // be stale; hence the fill below. 0 means no number is held yet.
    if (m_glyphNumber)
        m_engine->releaseGlyphNumber(m_glyphNumber);
    m_glyphNumber = m_engine->acquireGlyphNumber();
    m_fontIds.fill(0);
}

// The engine's id for this face and effect, asked once per epoch (caller
// holds the library lock).
std::int32_t GfFont::fontIdOf(std::uint8_t effect)
{
    std::uint32_t epoch = m_engine->idEpoch();
    if (epoch != m_fontIdEpoch) {
        m_fontIds.fill(0);
        m_fontIdEpoch = epoch;
    }
    // 0 can mean "not asked" because the engine restarts its ids at 1.
    if (m_fontIds[effect] != 0)
        return m_fontIds[effect];
    std::int32_t id = m_engine->getFontId(m_glyphNumber, effect);
    if (m_engine->idEpoch() != m_fontIdEpoch) {
        // That request started the ids afresh: only this one is valid.
        m_fontIds.fill(0);
        m_fontIdEpoch = m_engine->idEpoch();
    }
    m_fontIds[effect] = id;
    return id;
}

void GfFont::closeFace()
{
    if (m_face)
        FT_Done_Face(m_face);
    m_face = nullptr;
    // Tables and character mapper describe the closed face; kept, they would answer for the next
    // file.
    m_tables.clear();
    m_charMapper.reset();
    m_glyphCount = 0;
}

void GfFont::setFontFile(const GfString& path, std::int32_t faceIndex)
{
    GfFontEngine::LibraryLock lock(m_engine);
    m_shaper.reset();
    m_layouts.clear();
    closeFace();
    // The new face has no size yet. Zero here keeps getShaper returning null until setSize
    // succeeds.
    m_size = m_ascent = m_descent = m_lineHeight = 0;
    FT_Face face = nullptr;
    FT_Error error = m_engine->m_library ? FT_New_Face(m_engine->m_library, path.c_str(), faceIndex, &face)
                                         : FT_Err_Invalid_Library_Handle;
    m_loadError = error;
    if (error) {
        Logger::Instance()->Print("Error loading font!");
        Logger::Instance()->Log(LogCat::Misc, LogLevel::Warn, "GfFont::setFontFile=%s Err=%d", path.c_str(), error);
        return;
    }
    m_face = face;
    // FreeType selects a Unicode charmap on opening when there is one. Otherwise the symbol map is
    // tried, then Apple Roman, then whichever comes first, so that character look-ups have some
    // map to work on.
    if (!face->charmap && FT_Select_Charmap(face, FT_ENCODING_MS_SYMBOL) != 0
        && FT_Select_Charmap(face, FT_ENCODING_APPLE_ROMAN) != 0 && face->num_charmaps > 0)
        FT_Set_Charmap(face, face->charmaps[0]);
    m_kerning = FT_HAS_KERNING(face) ? 1 : 0;
    m_unitsPerEm = face->units_per_EM;
    m_glyphCount = face->num_glyphs > 0 ? static_cast<std::uint32_t>(face->num_glyphs) : 0;
    newGlyphNumber();
}

void GfFont::setSize(std::int32_t size)
{
    GfFontEngine::LibraryLock lock(m_engine);
    m_shaper.reset();
    m_layouts.clear();
    if (!m_face || m_loadError)
        return;
    // FreeType takes 26.6 points, 72 to the inch: size 12 is passed as 768 and at 96 dpi gives 12
    // * 96 / 72 = 16 pixels per em. The width of 0 means the same as the height. The range test
    // comes first, so size * 64 cannot overflow.
    FT_Error error = size < 1 || size > c_maxSize ? FT_Err_Invalid_Pixel_Size
                                                  : FT_Set_Char_Size(m_face, 0, size * 64, c_dpi, c_dpi);
    // Done on failure too, so that a refused size cannot find glyphs rendered at the previous one.
    newGlyphNumber();
    if (error) {
        Logger::Instance()->Log(LogCat::Misc, LogLevel::Warn, "GfFont::setSize size=%d Err=%d", size, error);
        m_size = m_ascent = m_descent = m_lineHeight = 0;
        return;
    }
    const FT_Size_Metrics& metrics = m_face->size->metrics;
    m_size = size;
    // Metrics are in 1/64 pixel. The descender is normally negative, so an ascent of 15 and a
    // descent of -4 give a line height of 19.
    m_ascent = static_cast<std::int32_t>(metrics.ascender >> 6);
    m_descent = static_cast<std::int32_t>(metrics.descender >> 6);
    m_lineHeight = m_ascent - m_descent;
    m_unitsPerEm = m_face->units_per_EM;
    m_leading = m_face->height - m_ascent - m_descent;
    // x_scale is a 16.16 factor from font units to 1/64 pixel: an em of 2048 units at 16 pixels
    // per em gives 1024.
    m_hbScaleX = static_cast<std::int32_t>(FT_MulFix(m_face->units_per_EM, metrics.x_scale));
    m_hbScaleY = static_cast<std::int32_t>(FT_MulFix(m_face->units_per_EM, metrics.y_scale));
    createCharMapper();
}

// Reads through readFontTable, not getFontTable, because setSize already holds the library lock;
// the cmap then also takes no place in the table cache. Without a mapper, charToGlyphLocked falls
// back to FreeType.
int GfFont::createCharMapper()
{
    m_charMapper.reset();
    GfFontTableRef table = readFontTable(c_cmapTag);
    if (table)
        m_charMapper = CMAPMapper::createUnicodeMapper(*table);
    return m_charMapper ? 0 : c_missingTable;
}

GfFontTableRef GfFont::readFontTable(std::uint32_t tag)
{
    if (!m_face)
        return nullptr;
    FT_ULong length = 0;
    // A null buffer with length 0 asks FreeType only for the table's length; the second call fills
    // a buffer of that size.
    if (FT_Load_Sfnt_Table(m_face, tag, 0, nullptr, &length) != 0 || length == 0)
        return nullptr;
    auto table = std::make_shared<GfFontTable>(length);
    if (FT_Load_Sfnt_Table(m_face, tag, 0, table->data(), &length) != 0)
        return nullptr;
    return table;
}

GfFontTableRef GfFont::getFontTable(std::uint32_t tag)
{
    GfFontEngine::LibraryLock lock(m_engine);
    auto it = m_tables.find(tag);
    if (it != m_tables.end())
        return it->second;
    GfFontTableRef table = readFontTable(tag);
    if (table) {
        // Dropping an entry is harmless to callers still using that table, since they hold their
        // own reference. A missing table is not cached and is asked for again each time.
        if (m_tables.size() >= c_maxTables)
            m_tables.erase(m_tables.begin()); // the lowest tag
        m_tables.emplace(tag, table);
    }
    return table;
}

std::size_t GfFont::cachedTableCount()
{
    GfFontEngine::LibraryLock lock(m_engine);
    return m_tables.size();
}

std::uint32_t GfFont::freeTypeCharIndex(std::uint32_t character)
{
    FT_UInt glyph = FT_Get_Char_Index(m_face, character);
    // Symbol fonts keep their characters from 0xF000 up: 0x41 without a glyph is tried again as
    // 0xF041.
    if (glyph == 0)
        glyph = FT_Get_Char_Index(m_face, character | c_symbolAlias);
    return glyph;
}

std::uint32_t GfFont::mapCharToGlyph(std::uint32_t character)
{
    GfFontEngine::LibraryLock lock(m_engine);
    return charToGlyphLocked(character);
}

unsigned GfFont::mapCharsToGlyphs(
    unsigned count, const std::uint32_t* chars, unsigned charStride, std::uint32_t* glyphs, unsigned glyphStride)
{
    GfFontEngine::LibraryLock lock(m_engine);
    for (unsigned i = 0; i < count; ++i) {
        std::uint32_t glyph = charToGlyphLocked(*chars);
        // Output from this position on is left unwritten: if the second of three characters has no
        // glyph, the result is 1.
        if (glyph == 0)
            return i;
        *glyphs = glyph;
        chars = strided(chars, charStride);
        glyphs = strided(glyphs, glyphStride);
    }
    return count;
}

std::uint32_t GfFont::charToGlyphLocked(std::uint32_t character)
{
    if (m_charMapper) {
        // A glyph index beyond the face is corrupt data: the missing glyph.
        std::uint32_t glyph = m_charMapper->mapCharacter(static_cast<std::int32_t>(character));
        return glyph < m_glyphCount ? glyph : 0;
    }
    if (!m_face) {
        Logger::Instance()->Print("Invalid face!\n");
        return 0;
    }
    return freeTypeCharIndex(character);
}

std::int32_t GfFont::getKerning(std::uint32_t left, std::uint32_t right)
{
    GfFontEngine::LibraryLock lock(m_engine);
    if (!m_kerning || !m_face || m_loadError)
        return 0;
    FT_Vector delta {};
    if (FT_Get_Kerning(m_face, freeTypeCharIndex(left), freeTypeCharIndex(right), FT_KERNING_DEFAULT, &delta) != 0)
        return 0;
    // Delta is in 1/64 pixel, and the shift rounds down: -64 becomes -1.
    return static_cast<std::int32_t>(delta.x >> 6);
}

void GfFont::getGlyphAdvance(std::uint32_t glyph, GfFontPoint& point)
{
    point = {};
    if (glyph > c_lastGlyph)
        return;
    GfGlyphRef g = getGlyph(glyph, 0);
    if (g)
        point.fX = static_cast<float>(g->m_advance);
}

void GfFont::getGlyphAdvances(
    unsigned count, const std::uint32_t* glyphs, unsigned glyphStride, std::int32_t* advances, unsigned advanceStride)
{
    GlyphMemo<std::int32_t> seen;
    GfFontEngine::LibraryLock lock(m_engine);
    for (unsigned i = 0; i < count; ++i) {
        const std::uint32_t glyph = *glyphs;
        *advances = glyph > c_lastGlyph ? 0 : seen.get(glyph, [&] {
            GfGlyphRef g = glyphLocked(glyph, 0);
            // Whole pixels to 1/64 pixel: an advance of 9 becomes 576.
            return g ? g->m_advance * 64 : 0;
        });
        glyphs = strided(glyphs, glyphStride);
        advances = strided(advances, advanceStride);
    }
}

bool GfFont::getGlyphPoint(std::uint32_t glyph, std::int32_t pointNumber, GfFontPoint& point)
{
    GfFontEngine::LibraryLock lock(m_engine);
    if (!m_face || m_loadError || FT_Load_Glyph(m_face, glyph, FT_LOAD_DEFAULT) != 0)
        return false;
    const FT_Outline& outline = m_face->glyph->outline;
    // The default load may yield an embedded bitmap, which has no outline points, so the format is
    // checked before the index.
    if (m_face->glyph->format != FT_GLYPH_FORMAT_OUTLINE || pointNumber < 0 || pointNumber >= outline.n_points)
        return false;
    point.fX = static_cast<float>(outline.points[pointNumber].x >> 6);
    point.fY = static_cast<float>(outline.points[pointNumber].y >> 6);
    return true;
}

GfGlyphRef GfFont::getGlyph(std::uint32_t glyph, std::uint8_t effect)
{
    if (glyph > 0xFFFF)
        return std::make_shared<GfGlyph>(); // no key can hold it; a corrupt index anyway
    GfFontEngine::LibraryLock lock(m_engine);
    return glyphLocked(glyph, effect);
}

void GfFont::getGlyphs(const std::uint32_t* glyphs, std::size_t count, std::uint8_t effect,
    std::vector<GfGlyphRef>& held, std::vector<const GfGlyph*>& out)
{
    // Raw pointers suffice here because held owns each glyph. New references are appended, and
    // growth of held moves only the references, not the glyphs. An id looked up twice merely adds
    // a second reference.
    GlyphMemo<const GfGlyph*> seen;
    const GfGlyph* blank = nullptr;
    out.resize(count);
    GfFontEngine::LibraryLock lock(m_engine);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t glyph = glyphs[i];
        if (glyph > 0xFFFF) {
            // No key can hold it (a corrupt index anyway): one empty glyph.
            if (!blank) {
                held.push_back(std::make_shared<GfGlyph>());
                blank = held.back().get();
            }
            out[i] = blank;
            continue;
        }
        out[i] = seen.get(glyph, [&] {
            held.push_back(glyphLocked(glyph, effect));
            return held.back().get();
        });
    }
}

GfGlyphRef GfFont::glyphLocked(std::uint32_t glyph, std::uint8_t effect)
{
    std::int32_t fontId = fontIdOf(effect);
    // Low 16 bits glyph, high 16 bits font id: glyph 36 under id 3 gives 3 * 65536 + 36 = 196644.
    // The shift is done unsigned because large ids reach the sign bit.
    auto key = static_cast<std::int32_t>((glyph & 0xFFFF) + (static_cast<std::uint32_t>(fontId) << 16));
    if (GfGlyphRef cached = m_engine->findGlyph(key))
        return cached;

    // Starts as an error so that a font without a usable face takes the failure path and yields an
    // empty glyph.
    FT_Error error = 1;
    if (!m_loadError && m_face)
        error = FT_Load_Glyph(m_face, glyph, FT_LOAD_RENDER | FT_LOAD_NO_BITMAP);
    auto rendered = std::make_shared<GfGlyph>();
    if (!error) {
        rendered->setBitmap(*m_face->glyph);
        if (effect != 0)
            rendered->setEffect(effect);
    } else {
        Logger::Instance()->Log(LogCat::Misc, LogLevel::Diag, "GfFont::getGlyph unable to render error=%d", error);
    }
    // Empty glyphs are cached too, so a failing one is not rendered again while its entry lasts.
    // If the cache refuses the entry, the caller's reference still keeps the glyph alive.
    m_engine->insertGlyph(rendered, key);
    return rendered;
}

std::shared_ptr<GfFontShaper> GfFont::getShaper()
{
    GfFontEngine::LibraryLock lock(m_engine);
    // Made with the scales of the current size. setFontFile and setSize drop it, so the next call
    // builds a new one while earlier holders keep theirs.
    if (!m_shaper && m_face && !m_loadError && m_size > 0)
        m_shaper = std::make_shared<GfFontShaper>(*this, m_hbScaleX, m_hbScaleY);
    return m_shaper;
}
