/*
 * Builds and combines column-major matrices in place, with glTransitionProjection turning its
 * fixed frustum through rotateMatrix.
 */
#include "graphics/GlMatrix.h"

#include <cmath>

GlMatrix glIdentityMatrix()
{
    return { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };
}

void rotateMatrix(GlMatrix& m, float angle, float x, float y, float z)
{
    const float len = std::sqrt(x * x + y * y + z * z);
    // Written as a negation so that a NaN length is turned away too.
    if (!(len > 0.0f))
        return;
    // The rows written in r are stored as columns, which reverses the turn; the minus sign turns
    // it back. For 90 degrees about z, s is -1 and column 0 becomes (0, 1, 0), so x goes to y.
    const float radians = angle * -3.1415927f / 180.0f;
    const float s = std::sin(radians);
    const float c = std::cos(radians);
    x /= len;
    y /= len;
    z /= len;
    const float k = 1.0f - c;
    const GlMatrix r = { x * x * k + c, x * y * k - z * s, x * z * k + y * s, 0, //
        x * y * k + z * s, y * y * k + c, y * z * k - x * s, 0, //
        x * z * k - y * s, y * z * k + x * s, z * z * k + c, 0, //
        0, 0, 0, 1 };
    GlMatrix out {};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float sum = 0;
            for (int n = 0; n < 4; ++n)
                sum += r[4 * i + n] * m[4 * n + j];
            out[4 * i + j] = sum;
        }
    m = out;
}

void translateMatrix(GlMatrix& m, float x, float y, float z)
{
    for (int row = 0; row < 4; ++row)
        m[12 + row] += x * m[row] + y * m[4 + row] + z * m[8 + row];
}

void scaleMatrix(GlMatrix& m, float sx, float sy, float sz)
{
    for (int row = 0; row < 4; ++row) {
        m[row] *= sx;
        m[4 + row] *= sy;
        m[8 + row] *= sz;
    }
}

GlMatrix glTransitionProjection(int rotation)
{
    GlMatrix p {};
    p[0] = 2.0f;
    p[5] = 2.0f;
    // Depth maps to -1..1 after the division by w = -z: z = -1 gives -1 and z = -1000 gives 1.
    p[10] = -1001.0f / 999.0f;
    p[11] = -1.0f;
    p[14] = -2000.0f / 999.0f;
    rotateMatrix(p, static_cast<float>(rotation), 0.0f, 0.0f, 1.0f);
    return p;
}
