// OpenGLControlThread: the effects that cut a page into pieces - wipe, waves,
// squish and slats. Their meshes are built on the stack every frame.
#include "graphics/GlShaderProgram.h"
#include "graphics/OpenGLControlThread.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>

namespace {

// The first argument of the draw calls: the page going away and the page coming in.
constexpr int c_old = 0;
constexpr int c_new = 1;
// Sizes the stack arrays of tfx_waves, which clamps its column count to this; they hold one more
// line of vertices than there are columns.
constexpr int c_maxWaveColumns = 32;
// 31 lines bound 30 strips. tfx_squish writes that 30 as a literal in its positions, texture
// coordinates and delays, so they must change together.
constexpr int c_squishLines = 31;
// The larger of the two slat counts tfx_slats picks; its vertex and index arrays depend on it.
constexpr int c_maxSlats = 6;

GlMatrix at(float x, float y, float z)
{
    GlMatrix m = glIdentityMatrix();
    translateMatrix(m, x, y, z);
    return m;
}

} // namespace

// The new page lies full size at the back. The old one is a strip over it, opaque from the second
// pair to the third and fading out towards the first; moving the pairs with t uncovers the new
// page.
void OpenGLControlThread::tfx_wipe(float t)
{
    drawQuad(c_new, at(0, 0, -2), 1);
    // The extra tenth carries the soft edge off the screen. In the default case t = 1 puts the
    // leading pair at 2.2 - 1.1 = 1.1; with s = 1 it would stop at 0.9 and leave a faded rim of
    // the old page.
    const float s = 1.1f * t;
    // Three pairs from the leading (transparent) one to the far one; each
    // pair is (bottom, top) for the wipes across, (left, right) for the
    // wipes up and down.
    float pairs[3][2];
    bool vertical = false;
    bool reversed = false;
    switch (m_direction) {
    case 4:
        pairs[0][0] = pairs[0][1] = -2 * s + 1.1f;
        pairs[1][0] = pairs[1][1] = -2 * s + 1;
        pairs[2][0] = pairs[2][1] = -2 * s - 1;
        reversed = true;
        break;
    case 2:
        pairs[0][0] = pairs[0][1] = 2 * s - 1.2f;
        pairs[1][0] = pairs[1][1] = 2 * s - 1;
        pairs[2][0] = pairs[2][1] = 2 * s + 1;
        vertical = true;
        break;
    case 3:
        pairs[0][0] = pairs[0][1] = -2 * s + 1.2f;
        pairs[1][0] = pairs[1][1] = -2 * s + 1;
        pairs[2][0] = pairs[2][1] = -2 * s - 1;
        vertical = true;
        reversed = true;
        break;
    // A slanted edge is 2 wide between bottom and top, so it has further to travel and moves at 4
    // * s. At t = 0 its opaque side runs from -1 at the bottom to -3 at the top, which still
    // covers the whole screen.
    case 6:
        pairs[0][0] = 4 * s - 1.1f;
        pairs[0][1] = 4 * s - 3.1f;
        pairs[1][0] = 4 * s - 1;
        pairs[1][1] = 4 * s - 3;
        pairs[2][0] = pairs[2][1] = 4 * s + 1;
        break;
    case 8:
        pairs[0][0] = 4 * s - 3.1f;
        pairs[0][1] = 4 * s - 1.1f;
        pairs[1][0] = 4 * s - 3;
        pairs[1][1] = 4 * s - 1;
        pairs[2][0] = pairs[2][1] = 4 * s + 1;
        break;
    case 7:
        pairs[0][0] = -4 * s + 1.1f;
        pairs[0][1] = -4 * s + 3.1f;
        pairs[1][0] = -4 * s + 1;
        pairs[1][1] = -4 * s + 3;
        pairs[2][0] = pairs[2][1] = -4 * s - 1;
        reversed = true;
        break;
    case 9:
        pairs[0][0] = -4 * s + 3.1f;
        pairs[0][1] = -4 * s + 1.1f;
        pairs[1][0] = -4 * s + 3;
        pairs[1][1] = -4 * s + 1;
        pairs[2][0] = pairs[2][1] = -4 * s - 1;
        reversed = true;
        break;
    default:
        pairs[0][0] = pairs[0][1] = 2 * s - 1.1f;
        pairs[1][0] = pairs[1][1] = 2 * s - 1;
        pairs[2][0] = pairs[2][1] = 2 * s + 1;
        break;
    }
    float positions[12];
    float texCoords[12];
    float colours[24];
    for (int k = 0; k < 3; ++k) {
        // Reversed directions start at the far pair, so the moving coordinate rises along the
        // strip whichever way the wipe runs. The alpha below must follow pair, not k.
        const int pair = reversed ? 2 - k : k;
        for (int end = 0; end < 2; ++end) {
            const int v = 2 * k + end;
            const float x = vertical ? (end == 0 ? -1.0f : 1.0f) : pairs[pair][end];
            const float y = vertical ? pairs[pair][end] : (end == 0 ? -1.0f : 1.0f);
            positions[2 * v] = x;
            positions[2 * v + 1] = y;
            // The old page stays where it is: its texture follows the screen.
            texCoords[2 * v] = (x + 1) / 2 * m_uMax;
            texCoords[2 * v + 1] = (1 - y) / 2;
            colours[4 * v] = colours[4 * v + 1] = colours[4 * v + 2] = 1;
            colours[4 * v + 3] = pair == 0 ? 0.0f : 1.0f;
        }
    }
    drawArrays(c_old, at(0, 0, -1.999f), GL_TRIANGLE_STRIP, 6, 2, positions, texCoords, colours, 1);
}

// The old page fades as a chequerboard of corners over the new one: half of the corners lose their
// alpha first, the others after them, while the cells grow.
void OpenGLControlThread::tfx_waves(float t)
{
    drawQuad(c_new, at(0, 0, -2), 1);
    int n = c_maxWaveColumns - static_cast<int>(c_maxWaveColumns * t);
    n = std::clamp(n, 1, c_maxWaveColumns);
    // Cells are roughly square: 800 by 600 at t = 0.5 gives n = 16, cell = 50 and m = 13 rows. The
    // floor of 1 keeps the next division valid when the screen has fewer pixels than columns.
    const int cell = std::max(m_screenWidth / n, 1);
    const int m = m_screenHeight / cell + 1;
    // a reaches 0 at t = 0.5, and b holds 1 until then and reaches 0 at t = 1. At t = 0.75 they
    // are 0 and 0.5.
    const float a = std::max(1 - 2 * t, 0.0f);
    const float b = std::min(2 - 2 * t, 1.0f);
    float positions[2 * 2 * (c_maxWaveColumns + 1)];
    float texCoords[2 * 2 * (c_maxWaveColumns + 1)];
    float colours[4 * 2 * (c_maxWaveColumns + 1)];
    const GlMatrix modelView = at(0, 0, -1.999f);
    for (int j = 0; j < m; ++j) {
        const float top = 1 - 2.0f * j / m;
        const float bottom = 1 - 2.0f * (j + 1) / m;
        const float vTop = static_cast<float>(j) / m;
        const float vBottom = static_cast<float>(j + 1) / m;
        for (int c = 0; c <= n; ++c) {
            const float x = 2.0f * c / n - 1;
            const float u = c * m_uMax / n;
            // The parity flips with j, so the bottom corners of one row get the same alpha as the
            // top corners of the next, and no seam shows between rows.
            const bool same = (c % 2) == (j % 2);
            const int v = 2 * c;
            positions[2 * v] = x;
            positions[2 * v + 1] = top;
            positions[2 * v + 2] = x;
            positions[2 * v + 3] = bottom;
            texCoords[2 * v] = u;
            texCoords[2 * v + 1] = vTop;
            texCoords[2 * v + 2] = u;
            texCoords[2 * v + 3] = vBottom;
            for (int k = 0; k < 8; ++k)
                colours[4 * v + k] = 1;
            colours[4 * v + 3] = same ? b : a;
            colours[4 * v + 7] = same ? a : b;
        }
        drawArrays(c_old, modelView, GL_TRIANGLE_STRIP, 2 * (n + 1), 2, positions, texCoords, colours, 1);
    }
}

// Both pages are strips of lines centred on the screen: the old page's lines shrink to nothing and
// the new page's grow from nothing, each delayed by its place. g adds a ripple that is 0 at the
// start.
void OpenGLControlThread::tfx_squish(float t)
{
    // The overshoot lets the last line finish: at t = 1 and w = 0, B is 7 * (1.045 - 0.9) = 1.015,
    // clamped to 1. With T = 1 it would stop at 0.7.
    const double T = 1.045f * t;
    const double g = std::sin(3.14 * T);
    const bool rows = m_direction == 2 || m_direction == 3;
    float oldPositions[3 * 2 * c_squishLines];
    float newPositions[3 * 2 * c_squishLines];
    float texCoords[2 * 2 * c_squishLines];
    for (int i = 0; i < c_squishLines; ++i) {
        const double c = 1 - 0.2 * g * std::cos(3 * 3.14 * T + i / 2.5);
        // The line with w = 30 goes first: its old half closes at T = 0.9 - 30 / 51, about 0.31,
        // just after its new half begins to open at 0.3. For w = 0 both happen at 0.9.
        const double w = (m_direction == 4 || m_direction == 2) ? 30 - i : i;
        const double A = std::clamp(7 * (1 - w / 51 - T - 0.1), 0.0, 1.0);
        const double B = std::clamp(7 * (w / 50 - 1 + T + 0.1), 0.0, 1.0);
        const float ac = static_cast<float>(A * c);
        const float bc = static_cast<float>(B * c);
        float* o = oldPositions + 6 * i;
        float* p = newPositions + 6 * i;
        float* tc = texCoords + 4 * i;
        if (rows) {
            const float y = 1 - 2.0f * i / 30;
            const float v = i / 30.0f;
            o[0] = ac, o[1] = y, o[2] = 0, o[3] = -ac, o[4] = y, o[5] = 0;
            p[0] = bc, p[1] = y, p[2] = 0, p[3] = -bc, p[4] = y, p[5] = 0;
            tc[0] = m_uMax, tc[1] = v, tc[2] = 0, tc[3] = v;
        } else {
            const float x = 2.0f * i / 30 - 1;
            const float u = i / 30.0f * m_uMax;
            o[0] = x, o[1] = ac, o[2] = 0, o[3] = x, o[4] = -ac, o[5] = 0;
            p[0] = x, p[1] = bc, p[2] = 0, p[3] = x, p[4] = -bc, p[5] = 0;
            tc[0] = u, tc[1] = 0, tc[2] = u, tc[3] = 1;
        }
    }
    const GlMatrix modelView = at(0, 0, -2);
    drawArrays(c_old, modelView, GL_TRIANGLE_STRIP, 2 * c_squishLines, 3, oldPositions, texCoords, nullptr, 1);
    drawArrays(c_new, modelView, GL_TRIANGLE_STRIP, 2 * c_squishLines, 3, newPositions, texCoords, nullptr, 1);
}

void OpenGLControlThread::tfx_slats(float t)
{
    const bool bands = m_direction == 2 || m_direction == 3;
    const bool sideways = m_rotation == 90 || m_rotation == 270;
    // Four bands or six upright slats on an unrotated screen; at 90 or 270 degrees the counts
    // swap.
    const int N = (bands == sideways) ? 6 : 4;
    const double T = 1.04f * t;
    const double g = std::sin(3.14 * T);
    const double phase = 3 * 3.14 * T + 1;
    float oldPositions[3 * 4 * c_maxSlats];
    float newPositions[3 * 4 * c_maxSlats];
    float texCoords[2 * 4 * c_maxSlats];
    for (int i = 0; i < N; ++i) {
        const double c = 1 - 0.1 * g * (std::cos(phase + i / 2.5) + 2);
        // q staggers the slats. With N = 6 the first turns while 15 * T goes from 8 to 9 and the
        // last from 13 to 14.
        const int q = (m_direction == 3 || m_direction == 4) ? i + 8 : (N - 1 - i) + 8;
        const double p = 15 * T - q;
        // f counts half turns, resting at -0.1 before the slat's turn and 1.1 after it. The end
        // branches meet those values: p = 0 gives 0 - 0.1 and p = 1 gives 1 + 0.1.
        double f = p;
        if (p > 1)
            f = 1.1;
        else if (p < 0)
            f = -0.1;
        else if (p < 0.2)
            f = p - std::fabs(p - 0.1);
        else if (p > 0.8)
            f = p + std::fabs(p - 0.9);
        const double angle = 3.14 * f;
        // The slat's centre in -1 to 1: N = 4 gives -0.75, -0.25, 0.25 and 0.75.
        const double mid = 2.0 * i / N - (N - 1.0) / N;
        const double r = c * c / N;
        // C turns negative halfway through. The new page's corners use m + C where the old ones
        // use m - C, so the new page is the right way round from then on.
        const float C = static_cast<float>(r * std::cos(angle));
        const float S = static_cast<float>(r * std::sin(angle));
        const float cf = static_cast<float>(c);
        const float m = static_cast<float>(mid);
        float* o = oldPositions + 12 * i;
        float* n = newPositions + 12 * i;
        float* tc = texCoords + 8 * i;
        if (bands) {
            const float o0[12] = { -cf, m - C, S - 2, cf, m - C, -2 - S, -cf, m + C, S - 2, cf, m + C, -2 - S };
            const float n0[12] = { -cf, m + C, -2 - S, cf, m + C, S - 2, -cf, m - C, -2 - S, cf, m - C, S - 2 };
            const float v0 = 1 - static_cast<float>(i) / N;
            const float v1 = 1 - static_cast<float>(i + 1) / N;
            const float t0[8] = { 0, v0, m_uMax, v0, 0, v1, m_uMax, v1 };
            std::copy(o0, o0 + 12, o);
            std::copy(n0, n0 + 12, n);
            std::copy(t0, t0 + 8, tc);
        } else {
            const float o0[12] = { m - C, cf, S - 2, m - C, -cf, -2 - S, m + C, cf, S - 2, m + C, -cf, -2 - S };
            const float n0[12] = { m + C, cf, -2 - S, m + C, -cf, S - 2, m - C, cf, -2 - S, m - C, -cf, S - 2 };
            const float u0 = static_cast<float>(i) / N * m_uMax;
            const float u1 = static_cast<float>(i + 1) / N * m_uMax;
            const float t0[8] = { u0, 0, u0, 1, u1, 0, u1, 1 };
            std::copy(o0, o0 + 12, o);
            std::copy(n0, n0 + 12, n);
            std::copy(t0, t0 + 8, tc);
        }
    }
    // One strip for all slats, joined by degenerate triangles.
    uint8_t indices[8 * c_maxSlats - 4];
    int count = 0;
    for (int k = 0; k < 4; ++k)
        indices[count++] = static_cast<uint8_t>(k);
    for (int k = 1; k < N; ++k) {
        // Repeating 4k - 1 and 4k yields only triangles without area between slats. A run has
        // eight indices, an even number, so every slat starts at an even place and keeps the
        // winding of the first.
        const uint8_t run[8] = { uint8_t(4 * k - 1), uint8_t(4 * k - 1), uint8_t(4 * k), uint8_t(4 * k), uint8_t(4 * k),
            uint8_t(4 * k + 1), uint8_t(4 * k + 2), uint8_t(4 * k + 3) };
        for (uint8_t index : run)
            indices[count++] = index;
    }
    // The vertices already carry the depth of -2, so a translation here would apply it twice.
    const GlMatrix identity = glIdentityMatrix();
    drawElements(c_old, identity, count, indices, oldPositions, texCoords, 1);
    drawElements(c_new, identity, count, indices, newPositions, texCoords, 1);
}
