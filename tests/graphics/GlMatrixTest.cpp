/*
 * Checks the column-major matrix helpers by value: rotation, translation and scaling are applied
 * in place to an identity matrix, and the result is compared element by element or used to move a
 * point. The order tests rest on the helpers multiplying on the right, so the last call made is
 * the first to act on a vertex. The projection suite sends one quad corner through the matrix for
 * four rotations and divides by w before comparing.
 */
#include "graphics/GlMatrix.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

void expectNear(const GlMatrix& m, const GlMatrix& expected)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(m[i], expected[i], 1e-6) << "element " << i;
}

// A point through a column-major matrix: (x', y', z', w').
std::array<float, 4> apply(const GlMatrix& m, float x, float y, float z)
{
    // The point's own w is taken as 1, so elements 12 to 14 add the translation in full. For T(0,
    // 0, -2) S(2, 2, 1) and the point (1, 1, 0), row 2 gives 1 * 0 - 2 = -2.
    std::array<float, 4> out {};
    for (int row = 0; row < 4; ++row)
        out[row] = m[row] * x + m[4 + row] * y + m[8 + row] * z + m[12 + row];
    return out;
}

TEST(GlMatrix, RotationAboutAZeroAxisLeavesTheMatrixAlone)
{
    GlMatrix m = glIdentityMatrix();
    // Starts from a translated matrix, so that a reset to the identity would be caught as well as
    // a NaN from dividing by a zero axis length.
    translateMatrix(m, 1, 2, 3);
    const GlMatrix before = m;
    rotateMatrix(m, 33, 0, 0, 0);
    expectNear(m, before);
}

TEST(GlMatrix, TheAxisIsNormalised)
{
    GlMatrix a = glIdentityMatrix();
    GlMatrix b = glIdentityMatrix();
    rotateMatrix(a, 40, 0, 0, 2);
    rotateMatrix(b, 40, 0, 0, 1);
    expectNear(a, b);
}

TEST(GlMatrix, NinetyDegreesAboutZTurnsXOntoY)
{
    GlMatrix m = glIdentityMatrix();
    rotateMatrix(m, 90, 0, 0, 1);
    EXPECT_NEAR(m[1], 1, 1e-6);
    EXPECT_NEAR(m[4], -1, 1e-6);
    const auto p = apply(m, 1, 0, 0);
    EXPECT_NEAR(p[0], 0, 1e-6);
    EXPECT_NEAR(p[1], 1, 1e-6);
}

TEST(GlMatrix, OperationsActOnTheVerticesInReverseOrder)
{
    // T(0, 0, -2) S(2, 2, 1): the scale first, then the translation.
    GlMatrix m = glIdentityMatrix();
    translateMatrix(m, 0, 0, -2);
    scaleMatrix(m, 2, 2, 1);
    const auto p = apply(m, 1, 1, 0);
    EXPECT_FLOAT_EQ(p[0], 2);
    EXPECT_FLOAT_EQ(p[1], 2);
    EXPECT_FLOAT_EQ(p[2], -2);
    // T(1, 0, 0) R(90, z): the turn first, so the translation is not turned.
    GlMatrix r = glIdentityMatrix();
    translateMatrix(r, 1, 0, 0);
    rotateMatrix(r, 90, 0, 0, 1);
    const auto q = apply(r, 1, 0, 0);
    EXPECT_NEAR(q[0], 1, 1e-6);
    EXPECT_NEAR(q[1], 1, 1e-6);
}

struct ProjectionRow {
    const char* name;
    int rotation;
    float x, y; // where the quad's corner (1, 1) lands in normalised device coordinates
};

class GlProjection : public ::testing::TestWithParam<ProjectionRow> { };

TEST_P(GlProjection, AQuadAtZMinusTwoFillsTheScreen)
{
    const ProjectionRow& row = GetParam();
    const GlMatrix p = glTransitionProjection(row.rotation);
    EXPECT_FLOAT_EQ(glTransitionProjection(0)[0], 2);
    // Elements 10 and 14 are those of a perspective frustum with near 1 and far 1000: -(1000 + 1)
    // / (1000 - 1) and -2 * 1000 * 1 / (1000 - 1).
    EXPECT_FLOAT_EQ(glTransitionProjection(0)[10], -1001.0f / 999.0f);
    EXPECT_FLOAT_EQ(glTransitionProjection(0)[11], -1);
    EXPECT_FLOAT_EQ(glTransitionProjection(0)[14], -2000.0f / 999.0f);
    // Element 11 is -1, so z = -2 becomes a clip w of 2; unrotated, x is 2 * 1 and the divide
    // gives 2 / 2 = 1, the edge of the screen.
    const auto c = apply(p, 1, 1, -2);
    EXPECT_NEAR(c[0] / c[3], row.x, 1e-5);
    EXPECT_NEAR(c[1] / c[3], row.y, 1e-5);
}

INSTANTIATE_TEST_SUITE_P(Rotations, GlProjection,
    ::testing::Values(ProjectionRow { "upright", 0, 1, 1 }, ProjectionRow { "quarterTurn", 90, -1, 1 },
        ProjectionRow { "halfTurn", 180, -1, -1 }, ProjectionRow { "threeQuarters", 270, 1, -1 }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
