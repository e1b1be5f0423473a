// OpenGLControlThread: the page curl. A corner of the old page folds over
// towards a point (X, Y), measured from the corner in screen widths; the fold
// line is the perpendicular bisector between the corner and that point. The
// page's back shows on the flap, the new page beneath it, shaded. The point
// follows the clock (effect 6), a finger (7), or eases home after the finger
// lets go (8). Built for the bottom-right corner and mirrored for the others.
#include "graphics/GlShaderProgram.h"
#include "graphics/OpenGLControlThread.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr int c_old = 0;
constexpr int c_new = 1;
constexpr float c_tiny = 0.001f;

struct Point {
    float x;
    float y;
};

} // namespace

void OpenGLControlThread::tfx_pageCurl(float t)
{
    const int effect = m_effect.load();
    const float width = std::max<float>(m_screenWidth, 1);
    const float r = m_screenHeight / width;
    const bool left = m_direction == 8 || m_direction == 6;
    const bool top = m_direction == 8 || m_direction == 9;
    float X = 0;
    float Y = 0;
    if (effect == CurlDragged) {
        X = (left ? m_curlX : m_screenWidth - m_curlX) / width;
        Y = (top ? m_curlY : m_screenHeight - m_curlY) / width;
    } else if (effect == CurlReleased) {
        const double duration = static_cast<double>(std::max<int64_t>(m_durationMs, 1));
        if (m_curlReleaseFirstFrame) {
            // Picks up where the finger left the corner: X = 2p goes on from
            // the last X instead of jumping to twice it.
            m_startTime = now() - static_cast<int64_t>(duration * m_curlLast[0] / 2);
            m_curlReleaseFirstFrame = false;
        }
        const float p = static_cast<float>((now() - m_startTime) / duration);
        X = 2 * p;
        Y = static_cast<float>((19 * m_curlLast[1] + (1 - std::cos(5.0 * X)) * 0.125) / 20);
        if (p >= 1.2f) {
            m_curlReleaseFirstFrame = true;
            m_state = Finished;
        }
    } else {
        const float p = 1.2f * t;
        X = 2 * p;
        Y = static_cast<float>((1 - std::cos(5.0 * p)) * 0.125);
    }
    m_curlLast[0] = X;
    m_curlLast[1] = Y;
    bool deep = X > 0.75f;
    if (X == 0) {
        X = c_tiny;
        deep = false;
    }
    if (Y == 0)
        Y = c_tiny;
    const float squares = X * X + Y * Y;
    float A = std::min(squares / (2 * X), 1.0f);
    float B = squares / (2 * Y);
    if (A == 0)
        A = c_tiny;
    if (B == 0)
        B = c_tiny;

    // Bottom-right construction in screen coordinates.
    const Point corner { 1, -1 };
    const Point topRight { 1, 1 };
    const Point topLeft { -1, 1 };
    const Point bottomLeft { -1, -1 };
    const Point Q { 1 - 2 * X, -1 + 2 * Y / r };
    const Point P1 { 1 - 2 * A, -1 };
    const Point P2 { 1, -1 + 2 * B / r };
    const bool throughSide = B < r;
    const Point P3 { throughSide ? 1.0f : 1 - 2 * (B - r) * A / B, 1 };

    const float sx = left ? -1.0f : 1.0f;
    const float sy = top ? -1.0f : 1.0f;
    auto screen = [&](const Point& p) { return Point { p.x * sx, p.y * sy }; };
    auto pageTex = [&](const Point& p) {
        const Point s = screen(p);
        return Point { (s.x + 1) / 2 * m_uMax, (1 - s.y) / 2 };
    };
    // A texture coordinate of the bottom-right construction, mirrored.
    auto mirrored = [&](float u, float v) { return Point { left ? m_uMax - u : u, top ? 1 - v : v }; };

    struct Fan {
        float positions[10];
        float tex0[10];
        float tex1[10];
        int count = 0;
        void add(const Point& p, const Point& t0, float ramp)
        {
            positions[2 * count] = p.x;
            positions[2 * count + 1] = p.y;
            tex0[2 * count] = t0.x;
            tex0[2 * count + 1] = t0.y;
            tex1[2 * count] = ramp;
            tex1[2 * count + 1] = 0;
            ++count;
        }
    };
    GlShaderProgram* program = m_program;
    if (program == nullptr)
        return;
    GlMatrix modelView = glIdentityMatrix();
    translateMatrix(modelView, 0, 0, -2);
    setModelView(modelView);
    glUniform1i(program->texture0Location(), 0);
    glUniform1i(program->texture1Location(), 1);
    auto draw = [&](const Fan& fan, int page, int ramp, float ratio) {
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, m_rampTextures[ramp]);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, m_pageTextures[page]);
        glUniform1f(program->blendRatioLocation(), ratio);
        glVertexAttribPointer(GlShaderProgram::c_vertex, 2, GL_FLOAT, GL_FALSE, 0, fan.positions);
        glVertexAttribPointer(GlShaderProgram::c_texCoord0, 2, GL_FLOAT, GL_FALSE, 0, fan.tex0);
        glVertexAttribPointer(GlShaderProgram::c_texCoord1, 2, GL_FLOAT, GL_FALSE, 0, fan.tex1);
        glDrawArrays(GL_TRIANGLE_FAN, 0, fan.count);
    };
    constexpr int c_shadow = 0;
    constexpr int c_shading = 1;

    // What the fold has revealed: the new page, in the fold's shadow.
    Fan revealed;
    const float cornerRamp = throughSide ? B * m_uMax / r : 1.0f;
    revealed.add(screen(P1), pageTex(P1), 0);
    revealed.add(screen(corner), pageTex(corner), cornerRamp);
    if (throughSide) {
        revealed.add(screen(P2), pageTex(P2), 0);
    } else {
        revealed.add(screen(topRight), pageTex(topRight), 2 * (B - r) * A / B * m_uMax);
        revealed.add(screen(P3), pageTex(P3), 0);
    }
    draw(revealed, c_new, c_shadow, deep ? std::max(1 - X, 0.0f) : 0.25f);

    // The rest of the old page, as it is.
    Fan rest;
    if (throughSide) {
        rest.add(screen(topRight), pageTex(topRight), 0);
        rest.add(screen(topLeft), pageTex(topLeft), 0);
        rest.add(screen(bottomLeft), pageTex(bottomLeft), 0);
        rest.add(screen(P1), pageTex(P1), 0);
        rest.add(screen(P2), pageTex(P2), 0);
    } else {
        rest.add(screen(P3), pageTex(P3), 0);
        rest.add(screen(topLeft), pageTex(topLeft), 0);
        rest.add(screen(bottomLeft), pageTex(bottomLeft), 0);
        rest.add(screen(P1), pageTex(P1), 0);
    }
    draw(rest, c_old, c_shadow, 0);

    // The flap: the page's back, mirrored across the fold, mostly shading.
    Fan flap;
    flap.add(screen(Q), mirrored(m_uMax, 1), cornerRamp);
    flap.add(screen(P1), mirrored(m_uMax - m_uMax * A, 1), 0);
    flap.add(screen(P2), mirrored(m_uMax, 1 - B / r), 0);
    draw(flap, c_old, c_shading, 0.8f);
}
