// OpenGLControlThread: the effects that move, scale, turn or fade each page
// as a whole. The screen is the square -1..1 at z = -2 under the projection;
// depth testing is off, so what is drawn later covers what came before.
#include "graphics/GlShaderProgram.h"
#include "graphics/OpenGLControlThread.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr int c_old = 0;
constexpr int c_new = 1;

GlMatrix at(float x, float y, float z)
{
    GlMatrix m = glIdentityMatrix();
    translateMatrix(m, x, y, z);
    return m;
}

GlMatrix scaled(float z, float s)
{
    GlMatrix m = at(0, 0, z);
    scaleMatrix(m, s, s, 1);
    return m;
}

} // namespace

void OpenGLControlThread::tfx_fade(float t)
{
    drawQuad(c_old, at(0, 0, -2), 1);
    // Alpha t over the opaque old page mixes the two: at t = 0.25, three quarters old and one
    // quarter new. In the reverse order the old page would hide the new one.
    drawQuad(c_new, at(0, 0, -2), t);
}

void OpenGLControlThread::tfx_zoomIn(float t)
{
    drawQuad(c_new, at(0, 0, -2), 1);
    // Grows from full to double size while fading out: at t = 0.5 the scale is 1.5 and alpha 0.5.
    drawQuad(c_old, scaled(-1.999f, 1 + t), 1 - t);
}

void OpenGLControlThread::tfx_zoomOut(float t)
{
    drawQuad(c_old, at(0, 0, -2.001f), 1);
    // Shrinks from double to full size while fading in, so that at t = 1 it fills the screen
    // exactly.
    drawQuad(c_new, scaled(-2, 2 - t), t);
}

void OpenGLControlThread::tfx_implode(float t)
{
    drawQuad(c_new, at(0, 0, -2), 1);
    drawQuad(c_old, scaled(-1.999f, 1 - t), 1 - t);
}

void OpenGLControlThread::tfx_explode(float t)
{
    drawQuad(c_old, at(0, 0, -2.001f), 1);
    // At t = 0 the scale is 0: the quad has no area and the old page shows alone.
    drawQuad(c_new, scaled(-2, t), t);
}

void OpenGLControlThread::tfx_spinIn(float t)
{
    drawQuad(c_old, at(0, 0, -2.001f), 1);
    GlMatrix m = scaled(-2, t);
    // One whole turn over the effect, so the new page is upright again when it reaches full size
    // at t = 1.
    rotateMatrix(m, 360 * t, 0, 0, 1);
    drawQuad(c_new, m, t);
}

void OpenGLControlThread::tfx_spinOut(float t)
{
    drawQuad(c_new, at(0, 0, -2), 1);
    GlMatrix m = scaled(-1.999f, 1 - t);
    // Starts at 360 degrees, which looks the same as 0, so the old page does not jump on the first
    // frame.
    rotateMatrix(m, 360 * (1 - t), 0, 0, 1);
    drawQuad(c_old, m, 1 - t);
}

// s is the share of a full slide. The screen is 2 units across, and the two offsets differ by
// exactly 2 in each direction, so the pages stay edge to edge for every s. At s = 0.25 in the
// default direction the old page is at x = -0.5 and the new one at 1.5.
void OpenGLControlThread::slideBy(float s)
{
    switch (m_direction) {
    case 3:
        drawQuad(c_old, at(0, 2 * s, -2), 1);
        drawQuad(c_new, at(0, 2 * (s - 1), -2), 1);
        break;
    case 4:
        drawQuad(c_old, at(2 * s, 0, -2), 1);
        drawQuad(c_new, at(2 * (s - 1), 0, -2), 1);
        break;
    case 2:
        drawQuad(c_old, at(0, -2 * s, -2), 1);
        drawQuad(c_new, at(0, 2 * (1 - s), -2), 1);
        break;
    default:
        drawQuad(c_old, at(-2 * s, 0, -2), 1);
        drawQuad(c_new, at(2 * (1 - s), 0, -2), 1);
        break;
    }
}

void OpenGLControlThread::tfx_slide(float t)
{
    slideBy(t);
}

void OpenGLControlThread::tfx_slideBounce(float t)
{
    // The slide itself is over at t = 0.2. u then runs from -1 to 1 over t = 0.2 to 0.55 for the
    // first rebound, w over 0.55 to 1 for the smaller second one.
    const float p = std::min(t / 0.2f, 1.0f);
    const float u = std::clamp(2 * (t - 0.375f) / 0.35f, -1.0f, 1.0f);
    double w = 2.0 * (static_cast<double>(t - 0.775f) / static_cast<double>(0.45f));
    w = std::clamp(w, -1.0, 1.0);
    // Each rebound term is 0 at both ends of its clamped range, so s joins up without a jump and
    // ends at 1. In mid-rebound s is 0.85 at t = 0.375 and 0.9625 at t = 0.775.
    const double s = p - 0.15 * (1.0 - double(u) * u) * (1.0 - u) - 0.0375 * (1.0 - w * w) * (1.0 - w);
    slideBy(static_cast<float>(s));
}

void OpenGLControlThread::tfx_flipCard(float t)
{
    // The card backs away to z = -3 at half time, when it stands edge-on, so its nearer edge comes
    // to about -2 instead of -1.
    const float z = -2 + static_cast<float>(std::sin(static_cast<double>(-3.14f * t)));
    float a = -180 * t;
    float ax = 0;
    float ay = 1;
    switch (m_direction) {
    case 3:
        a = -180 * t;
        ax = 1;
        ay = 0;
        break;
    case 2:
        a = 180 * t;
        ax = 1;
        ay = 0;
        break;
    case 4:
        a = 180 * t;
        break;
    default:
        break;
    }
    GlMatrix m = at(0, 0, z);
    rotateMatrix(m, a, ax, ay, 0);
    drawQuad(c_old, m, 1);
    // The card's back.
    rotateMatrix(m, 180, ax, ay, 0);
    // The extra half turn about the same axis brings the total to 0 or 360 degrees at t = 1, so
    // the new page ends upright and not mirrored.
    drawQuad(c_new, m, 1);
}

void OpenGLControlThread::tfx_centerDoorFade(float t)
{
    // p reaches 1 at t of about 0.71: the door is flat by then, while its alpha goes on rising
    // with t. At t = 0.5, p is 0.5 and the door stands at 45 degrees.
    const float p = std::min(2 * t * t, 1.0f);
    drawQuad(c_old, at(0, 0, -2), 1);
    GlMatrix m = at(0, 0, -2);
    switch (m_direction) {
    case 3:
        rotateMatrix(m, 90 - 90 * p, 1, 0, 0);
        break;
    case 4:
        rotateMatrix(m, 90 * p - 90, 0, 1, 0);
        break;
    case 2:
        rotateMatrix(m, 90 * p - 90, 1, 0, 0);
        break;
    default:
        rotateMatrix(m, 90 - 90 * p, 0, 1, 0);
        break;
    }
    drawQuad(c_new, m, t);
}

void OpenGLControlThread::tfx_doorFade(float t)
{
    const double p = std::min(2 * t * t, 1.0f);
    float hx = 1;
    float hy = 0;
    float ax = 0;
    float ay = 1;
    double a = 75 * (1 - p);
    switch (m_direction) {
    case 3:
        hx = 0;
        hy = -1;
        ax = 1;
        ay = 0;
        break;
    case 4:
        hx = -1;
        a = -75 * (1 - p);
        break;
    case 2:
        hx = 0;
        hy = 1;
        ax = 1;
        ay = 0;
        a = -75 * (1 - p);
        break;
    default:
        break;
    }
    drawQuad(c_old, at(0, 0, -2), 1);
    // (hx, hy) is a point on the hinge edge: right by default, left for 4, bottom for 3, top for
    // 2.
    GlMatrix m = at(hx, hy, -2);
    rotateMatrix(m, static_cast<float>(a), ax, ay, 0);
    // Puts the hinge edge on the rotation axis; without this shift the page would turn about its
    // centre, as in tfx_centerDoorFade.
    translateMatrix(m, -hx, -hy, 0);
    drawQuad(c_new, m, t);
}

void OpenGLControlThread::tfx_tumbleIn(float t)
{
    float ox = -4.5f;
    float oy = 4.5f;
    switch (m_direction) {
    case 8:
        ox = 4.5f;
        oy = -4.5f;
        break;
    case 9:
        ox = -4.5f;
        oy = -4.5f;
        break;
    case 6:
        ox = 4.5f;
        oy = 4.5f;
        break;
    default:
        break;
    }
    // The new page comes from the opposite corner.
    const float nx = -ox;
    const float ny = -oy;
    auto tumble = [](float x, float y, float u, float alpha) {
        GlMatrix m = glIdentityMatrix();
        // u = 0 is the page flat and filling the screen, u = 1 is far out at its corner, 12 units
        // deep. The old page runs from 0 to 1 and the new one from 1 to 0.
        translateMatrix(m, x * u, y * u, -10 * u - 2);
        rotateMatrix(m, 480 * u, 1, 0, 0);
        rotateMatrix(m, 360 * u, 0, 0, 1);
        scaleMatrix(m, alpha, alpha, 1);
        return m;
    };
    const float u = t * t;
    const float v = 1 - t * t;
    // These serve as both alpha and size. The old page stays whole until t = 0.5 and then drops to
    // 0.5; the new one starts at 0.5 and is whole from t = 0.5.
    const float ao = std::min(1.5f - t, 1.0f);
    const float an = std::min(t + 0.5f, 1.0f);
    drawQuad(c_old, tumble(ox, oy, u, ao), ao);
    drawQuad(c_new, tumble(nx, ny, v, an), an);
}

void OpenGLControlThread::tfx_blackGlass(float t)
{
    const float u = m_uMax;
    // Vertices 0 to 3 are the page and 8 to 11 its reflection, 0.1 below. The repeated points
    // between them make triangles without area, which join both parts in one strip.
    const float positions[36] = { -1, 1, 0, 1, 1, 0, -1, -1, 0, 1, -1, 0, -1, -1, 0, -1, -1, 0, //
        -1, -1.1f, 0, -1, -1.1f, 0, -1, -1.1f, 0, 1, -1.1f, 0, -1, -2.6f, 0, 1, -2.6f, 0 };
    const float alphas[12] = { 1, 1, 1, 1, 0, 0, 0, 0, 0.5f, 0.5f, 0, 0 };
    // The reflection runs from v = 1 at its top to 0.25, upside down; its height of 1.5 is three
    // quarters of the page's 2, so the picture keeps its scale.
    const float texCoords[24] = { 0, 0, u, 0, 0, 1, u, 1, 0, 1, u, 1, 0, 1, u, 1, 0, 1, u, 1, 0, 0.25f, u, 0.25f };
    float colours[48];
    for (int i = 0; i < 12; ++i) {
        colours[4 * i] = 1;
        colours[4 * i + 1] = 1;
        colours[4 * i + 2] = 1;
        colours[4 * i + 3] = alphas[i];
    }
    const float side = m_direction == 4 ? 1.0f : -1.0f;
    // The new page swings from 95 degrees to 0, slowly at first: at t = 0.5 it still stands at
    // 71.25, while the old one has turned 47.5.
    const double swing = 95.0 * (1.0 - static_cast<double>(t) * t);
    GlMatrix old = glIdentityMatrix();
    // The pivot lies 5 units to the side at the viewer's depth, so the page sweeps along a wide
    // arc instead of turning on the spot.
    translateMatrix(old, 5 * side, 0, 0);
    rotateMatrix(old, -95 * t * side, 0, 1, 0);
    translateMatrix(old, -5 * side, 0, -2);
    GlMatrix fresh = glIdentityMatrix();
    translateMatrix(fresh, -5 * side, 0, 0);
    rotateMatrix(fresh, static_cast<float>(swing) * side, 0, 1, 0);
    translateMatrix(fresh, 5 * side, 0, -2);
    drawArrays(c_old, old, GL_TRIANGLE_STRIP, 12, 3, positions, texCoords, colours, 1);
    drawArrays(c_new, fresh, GL_TRIANGLE_STRIP, 12, 3, positions, texCoords, colours, 1);
}
