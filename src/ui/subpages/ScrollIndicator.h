// The thin scroll bar a subpage viewer draws over its subpages: an 8-pixel
// thumb with round caps along the bottom edge (horizontal) or the right edge
// (vertical). The layout thread sets its length, position and opacity on
// its ticks while "GraphicDraw" draws it, so every field is atomic; the
// viewer keeps one for its whole life and only shows or hides it.
#pragma once

#include "graphics/GfRect.h"

#include <atomic>
#include <cstdint>

class GfPainter;

class ScrollIndicator {
public:
    static constexpr int c_thickness = 8;
    static constexpr int c_minThumb = 8;

    explicit ScrollIndicator(bool vertical);

    // Orientation and track, from the viewer's client rectangle.
    void setVertical(bool vertical) { m_vertical.store(vertical); }
    bool isVertical() const { return m_vertical.load(); }
    void setTrack(const GfRect& client);
    // The row's length: the thumb is the track's share of it, at least 8.
    void setContentLength(int32_t length);
    void setPosition(float position, bool wrapping);
    void setAlpha(uint8_t alpha) { m_alpha.store(alpha); }
    void setEdgeOffset(int32_t offset) { m_edgeOffset.store(offset); }

    int32_t trackLength() const { return m_trackLength.load(); }
    int32_t thumbLength() const { return m_thumbLength.load(); }
    float position() const { return m_position.load(); }
    uint8_t alpha() const { return m_alpha.load(); }
    bool wrapping() const { return m_wrapping.load(); }
    int32_t edgeOffset() const { return m_edgeOffset.load(); }

    // Over the subpages, inside the viewer's screen client rectangle.
    void draw(GfPainter& painter, const GfRect& client) const;

private:
    // The thumb from a to b along the track; caps at either end when asked.
    void drawThumb(GfPainter& painter, const GfRect& client, int a, int b, bool leadingCap, bool trailingCap,
        bool body = true) const;
    void drawCap(GfPainter& painter, int x, int y, bool leading) const;
    void drawBody(GfPainter& painter, const GfRect& client, int from, int to) const;

    std::atomic<bool> m_vertical;
    std::atomic<int32_t> m_trackLength { 0 };
    std::atomic<int32_t> m_thumbLength { 0 };
    std::atomic<float> m_position { 0.0f };
    std::atomic<uint8_t> m_alpha { 0 };
    std::atomic<bool> m_wrapping { false };
    std::atomic<int32_t> m_edgeOffset { 0 };
};
