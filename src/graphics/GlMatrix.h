// The 4 x 4 matrices of the page transitions: 16 floats in column-major order
// (elements 12, 13 and 14 hold the translation), as glUniformMatrix4fv takes
// them with transpose off. Every operation multiplies onto the matrix from
// the right, so in T(...) S(...) the scale acts on the vertices first.
#pragma once

#include <array>

using GlMatrix = std::array<float, 16>;

GlMatrix glIdentityMatrix();
// Multiplies a rotation of angle degrees about the axis onto m, the classic
// fixed-function convention (counter-clockwise looking against the axis). An
// axis of length 0 leaves m unchanged.
void rotateMatrix(GlMatrix& m, float angle, float x, float y, float z);
// Adds x times column 0, y times column 1 and z times column 2 to column 3.
void translateMatrix(GlMatrix& m, float x, float y, float z);
// Multiplies columns 0, 1 and 2 by sx, sy and sz.
void scaleMatrix(GlMatrix& m, float sx, float sy, float sz);
// The projection of the transitions: a symmetric frustum -0.5..0.5 at near 1,
// far 1000, turned by the screen rotation about the z axis.
GlMatrix glTransitionProjection(int rotation);
