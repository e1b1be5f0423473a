// The mouse pointer with its picture in a blitter surface over the frame
// buffer's cursor memory: an arrow, tip at the top-left pixel, white with a
// grey gradient inside a dark edge and a soft shadow down and to the right,
// premultiplied as the blitter wants. The frame buffer blends it over every
// flipped rectangle while the drawing engine shows the cursor.
#pragma once

#include "imx/IMXCursor.h"
#include "platform/C2dLibrary.h"

class IMXC2dCursor : public IMXCursor {
public:
    static constexpr int c_pictureHeight = 26;

    explicit IMXC2dCursor(C2dSurfaceDef def);
    ~IMXC2dCursor() override;

    const GfRgb* getImage() override;
    // The surface handle variable the blitter interface takes; its handle is
    // null when the surface could not be made.
    void** surface() { return &m_surface; }
    int getStride() const { return m_stride; }

private:
    void* m_surface = nullptr;
    int m_stride = 0;
};
