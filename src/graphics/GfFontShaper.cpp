/*
 * Bridges HarfBuzz to a GfFont through callbacks that get the font as their user data: tables,
 * character mapping and advances come from the GfFont, the rest from HarfBuzz's OpenType
 * functions. The constructor builds face, parent font and sub-font in that order and makes each
 * immutable before the next is built on it. The GfFont is held by plain pointer, so it must
 * outlive the shaper.
 */
#include "graphics/GfFontShaper.h"

#include "graphics/GfFont.h"

#include <hb-ot.h>

namespace {

hb_blob_t* referenceTable(hb_face_t*, hb_tag_t tag, void* userData)
{
    auto* font = static_cast<GfFont*>(userData);
    GfFontTableRef table = font->getFontTable(tag);
    if (!table || table->empty())
        return nullptr;
    // The blob keeps its own share: the table outlives the font's table cache.
    auto* share = new GfFontTableRef(std::move(table));
    // HarfBuzz runs the deleter when the last reference to the blob goes, and also when it cannot
    // make the blob, so the share is freed either way.
    return hb_blob_create(reinterpret_cast<const char*>((*share)->data()), static_cast<unsigned>((*share)->size()),
        HB_MEMORY_MODE_READONLY, share, [](void* p) { delete static_cast<GfFontTableRef*>(p); });
}

hb_bool_t nominalGlyph(hb_font_t*, void* fontData, hb_codepoint_t unicode, hb_codepoint_t* glyph, void*)
{
    *glyph = static_cast<GfFont*>(fontData)->mapCharToGlyph(unicode);
    // Glyph 0 is the font's missing glyph; answering false tells HarfBuzz that the character has
    // no glyph.
    return *glyph != 0;
}

hb_position_t advance(hb_font_t*, void* fontData, hb_codepoint_t glyph, void*)
{
    GfFontPoint point;
    static_cast<GfFont*>(fontData)->getGlyphAdvance(glyph, point);
    // Positions are in 1/64 pixel: an advance of 12 pixels becomes 768. The scale given to the
    // constructor must use the same unit, or kerning and advances would not match.
    return static_cast<hb_position_t>(point.fX * 64.0f);
}

// The whole buffer's characters and advances under one library lock each.
unsigned nominalGlyphs(hb_font_t*, void* fontData, unsigned count, const hb_codepoint_t* chars, unsigned charStride,
    hb_codepoint_t* glyphs, unsigned glyphStride, void*)
{
    return static_cast<GfFont*>(fontData)->mapCharsToGlyphs(count, chars, charStride, glyphs, glyphStride);
}

void advances(hb_font_t*, void* fontData, unsigned count, const hb_codepoint_t* glyphs, unsigned glyphStride,
    hb_position_t* advances, unsigned advanceStride, void*)
{
    static_cast<GfFont*>(fontData)->getGlyphAdvances(count, glyphs, glyphStride, advances, advanceStride);
}

hb_font_funcs_t* fontFuncs()
{
    static hb_font_funcs_t* funcs = [] {
        hb_font_funcs_t* f = hb_font_funcs_create();
        hb_font_funcs_set_nominal_glyph_func(f, nominalGlyph, nullptr, nullptr);
        hb_font_funcs_set_nominal_glyphs_func(f, nominalGlyphs, nullptr, nullptr);
        hb_font_funcs_set_glyph_h_advance_func(f, advance, nullptr, nullptr);
        hb_font_funcs_set_glyph_h_advances_func(f, advances, nullptr, nullptr);
        hb_font_funcs_make_immutable(f);
        return f;
    }();
    return funcs;
}

} // namespace

GfFontShaper::GfFontShaper(GfFont& font, int scaleX, int scaleY)
    : m_face(hb_face_create_for_tables(referenceTable, &font, nullptr))
    , m_parent(nullptr)
    , m_font(nullptr)
{
    hb_face_set_upem(m_face, static_cast<unsigned>(font.getUnitsPerEM()));
    hb_face_make_immutable(m_face);
    m_parent = hb_font_create(m_face);
    hb_ot_font_set_funcs(m_parent);
    hb_font_set_scale(m_parent, scaleX, scaleY);
    hb_font_make_immutable(m_parent);
    m_font = hb_font_create_sub_font(m_parent);
    // Only the callbacks set in fontFuncs are replaced; whatever else HarfBuzz asks of the
    // sub-font is passed on to the parent and its OpenType functions.
    hb_font_set_funcs(m_font, fontFuncs(), &font, nullptr);
    hb_font_make_immutable(m_font);
}

GfFontShaper::~GfFontShaper()
{
    hb_font_destroy(m_font);
    hb_font_destroy(m_parent);
    hb_face_destroy(m_face);
}
