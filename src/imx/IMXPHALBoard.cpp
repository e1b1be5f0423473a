/*
 * Keeps the fixed hardware differences between the i.MX panels in a constant table and looks a row
 * up by board type. The position in the table is the board type itself, so rows must not be
 * reordered, and a type outside it gets a shared fallback row.
 */
#include "imx/IMXPHALBoard.h"

namespace {

using Camera = IMXPHALBoard::Camera;
using Row = IMXPHALBoard::Row;

constexpr int c_boardCount = 17;

// Values follow the member order of Row. Type 8, for example, has the sensor link, external LEDs,
// no camera, a 480 x 800 screen and 800 x 480 touch.
constexpr Row c_rows[c_boardCount] = {
    { true, false, false, false, Camera::Always, 1920, 800, 800, 480 },
    { true, false, false, false, Camera::Upright, 1920, 800, 800, 480 },
    { true, false, false, false, Camera::Always, 1920, 530, 800, 480 },
    { true, false, false, false, Camera::Upright, 1920, 530, 800, 480 },
    { true, false, false, false, Camera::Always, 1280, 800, 800, 480 },
    { true, false, false, false, Camera::Upright, 1280, 800, 800, 480 },
    { true, false, false, false, Camera::None, 1024, 600, 800, 480 },
    { true, false, false, false, Camera::None, 1024, 600, 800, 480 },
    { true, false, false, true, Camera::None, 480, 800, 800, 480 },
    { false, true, false, false, Camera::None, 1280, 800, 1280, 800 },
    { false, true, false, true, Camera::None, 1280, 800, 1280, 800 },
    { false, true, true, true, Camera::None, 1280, 800, 1280, 800 },
    { false, true, false, false, Camera::None, 1024, 600, 1024, 600 },
    { false, true, false, true, Camera::None, 1024, 600, 1024, 600 },
    { false, true, true, true, Camera::None, 1024, 600, 1024, 600 },
    { false, true, false, false, Camera::None, 480, 272, 480, 272 },
    { false, true, false, true, Camera::None, 480, 272, 480, 272 },
};

constexpr Row c_other = { false, false, false, false, Camera::None, 800, 480, 800, 480 };

} // namespace

const IMXPHALBoard::Row& IMXPHALBoard::row(int boardType)
{
    // Type 16 is the last row; -1 and 17 both get c_other.
    return boardType >= 0 && boardType < c_boardCount ? c_rows[boardType] : c_other;
}
