/*
 * Builds the arrow picture once from a character map and copies it into a blitter surface over the
 * memory the caller describes. The picture lives in a static array shared by all cursors, so
 * getImage does not depend on the surface having been made or locked. When creation fails the
 * handle stays null, which the destructor takes as nothing to destroy.
 */
#include "imx/IMXC2dCursor.h"

#include "base/Logger.h"
#include "imx/C2dInterface.h"

#include <array>
#include <cstring>

namespace {

// The arrow: 'B' edge, 'W' inside, '.' clear; the shadow is made from it.
constexpr const char* c_arrow[] = {
    "B...............",
    "BB..............",
    "BWB.............",
    "BWWB............",
    "BWWWB...........",
    "BWWWWB..........",
    "BWWWWWB.........",
    "BWWWWWWB........",
    "BWWWWWWWB.......",
    "BWWWWWWWWB......",
    "BWWWWWWWWWB.....",
    "BWWWWWWBBBBB....",
    "BWWWBWWB........",
    "BWWBBWWB........",
    "BWB..BWWB.......",
    "BB...BWWB.......",
    "B.....BWWB......",
    "......BWWB......",
    ".......BWWB.....",
    ".......BWWB.....",
    "........BB......",
};
constexpr int c_arrowRows = static_cast<int>(std::size(c_arrow));
constexpr int c_width = IMXCursor::c_width;
constexpr int c_height = IMXC2dCursor::c_pictureHeight;

// The range tests come before the array access, because the shadow look-ups pass coordinates down
// to -2 and the picture has five more rows than the arrow.
bool opaque(int x, int y)
{
    return x >= 0 && y >= 0 && y < c_arrowRows && x < c_width && c_arrow[y][x] != '.';
}

using Picture = std::array<GfRgb, c_width * c_height>;

Picture makePicture()
{
    Picture picture {};
    for (int y = 0; y < c_height; ++y) {
        for (int x = 0; x < c_width; ++x) {
            GfRgb pixel = 0;
            // The arrow is tested first, then the near shadow, then the far one, so the stronger
            // value wins where they overlap. Below the last arrow row, (9, 21) gets 0x60000000 and
            // (10, 22) gets 0x28000000.
            if (opaque(x, y)) {
                if (c_arrow[y][x] == 'B') {
                    pixel = 0xFF202020;
                } else {
                    // Lighter at the tip, greyer towards the tail.
                    const uint32_t grey = 255 - static_cast<uint32_t>(y) * 3;
                    // The grey falls from 249 in row 2 to 198 in row 19. Alpha is full, so the
                    // premultiplied colour equals the plain one.
                    pixel = 0xFF000000 | (grey << 16) | (grey << 8) | grey;
                }
            } else if (opaque(x - 1, y - 1)) {
                pixel = 0x60000000; // premultiplied black
            } else if (opaque(x - 2, y - 2)) {
                pixel = 0x28000000;
            }
            picture[static_cast<std::size_t>(y * c_width + x)] = pixel;
        }
    }
    return picture;
}

const Picture& picture()
{
    // Built on the first call; the language makes this initialisation safe against concurrent
    // first callers.
    static const Picture s_picture = makePicture();
    return s_picture;
}

} // namespace

IMXC2dCursor::IMXC2dCursor(C2dSurfaceDef def)
    : IMXCursor(c_pictureHeight)
{
    Logger* log = Logger::Instance();
    C2dInterface* c2d = C2dInterface::getInstance();
    if (c2d->createSurface(&m_surface, &def) != C2D_STATUS_OK) {
        log->Print(
            "!!! %s createSurface() surface=%p error!!!\n", "IMXC2dCursor::IMXC2dCursor(C2dSurfaceDef)", m_surface);
        C2dInterface::printSurfaceDef("", def);
        m_surface = nullptr;
        return;
    }
    C2dInterface::printSurfaceDef("IMXC2dCursor() ", def);
    m_stride = static_cast<int>(def.stride);
    C2dSurfaceLock mapping(*c2d, &m_surface);
    if (!mapping.locked() || mapping.host() == nullptr) {
        log->Print("%s error locking surface", "IMXC2dCursor::IMXC2dCursor(C2dSurfaceDef)");
        return;
    }
    // Rows are copied one at a time because the surface's stride may be longer than a picture row.
    for (int y = 0; y < c_height; ++y)
        std::memcpy(static_cast<unsigned char*>(mapping.host()) + static_cast<std::ptrdiff_t>(y) * m_stride,
            picture().data() + y * c_width, c_width * sizeof(GfRgb));
}

IMXC2dCursor::~IMXC2dCursor()
{
    if (m_surface != nullptr)
        C2dInterface::getInstance()->destroySurface(&m_surface);
}

const GfRgb* IMXC2dCursor::getImage()
{
    return picture().data();
}
