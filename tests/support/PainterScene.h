// The painters' reference scene: a sample state as a page draws it, into a
// plain buffer: a background fill, a border built from a bitmap the offscreen
// painter composed (corners copied, edges stretched), a decoded picture
// plain, scaled and in grey, translucent panels, text and a corner label.
// The software painter and the blitter painters draw it against the same
// reference picture.
#pragma once

class GfPainter;

namespace painterscene {

constexpr int c_width = 240;
constexpr int c_height = 160;
constexpr char c_reference[] = "graphics/painter_scene.png";

// Draws the scene with the current image factory into the painter's buffer
// (c_width x c_height, clipped to it); false when its picture cannot be read.
bool draw(GfPainter& painter);

} // namespace painterscene
