// The border record of a visual state: the style's name and colour, and the
// frame and text insets copied from the style when the name is set (all 0
// when no style has that name). Guarded by the owner's model mutex.
#pragma once

#include "base/GfString.h"
#include "graphics/GfRgb.h"
#include "ui/BorderStyleSource.h"

class Border {
public:
    using Insets = BorderStyleSource::Insets;

    void setStyle(const GfString& name)
    {
        m_style = name;
        BorderStyleSource::Style style;
        if (!name.empty() && BorderStyleSource::get()->getBorderStyle(name, style)) {
            m_frame = style.frame;
            m_text = style.text;
        } else {
            m_frame = Insets();
            m_text = Insets();
        }
    }
    void setColor(GfRgb colour) { m_colour = colour; }

    const GfString& getStyle() const { return m_style; }
    GfRgb getColor() const { return m_colour; }
    const Insets& getFrameInsets() const { return m_frame; }
    const Insets& getTextInsets() const { return m_text; }

private:
    GfString m_style;
    GfRgb m_colour = 0;
    Insets m_frame;
    Insets m_text;
};
