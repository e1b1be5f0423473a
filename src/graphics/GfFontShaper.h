// HarfBuzz's view of one GfFont: a face that reads its tables through
// GfFont::getFontTable and a font whose nominal glyphs and advances are the
// GfFont's own (its character mapper, its rendered whole-pixel advances), as
// the text layout always measured them; GSUB, GPOS and marks come from
// HarfBuzz's OpenType code at FreeType's scale of the face.
//
// Made by the font, shared by the layouts that shape with it; immutable once
// made, so shaping runs on any thread without the library lock (the font's
// callbacks take it).
#pragma once

#include <hb.h>

#include <memory>

class GfFont;

class GfFontShaper {
public:
    GfFontShaper(GfFont& font, int scaleX, int scaleY);
    ~GfFontShaper();
    GfFontShaper(const GfFontShaper&) = delete;
    GfFontShaper& operator=(const GfFontShaper&) = delete;

    hb_font_t* font() const { return m_font; }

private:
    hb_face_t* m_face;
    hb_font_t* m_parent;
    hb_font_t* m_font;
};
