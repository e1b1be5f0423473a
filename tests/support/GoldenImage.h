// Golden images: a picture compared with a reference PNG under
// tests/ref_imgs/ ("graphics/scene.png"; a name that begins with "/" is a
// path of its own). The colour channels must match exactly; alpha is not part
// of a reference. On a mismatch the picture is written beside the reference as
// "<name>_err.png" and, when the sizes agree, "<name>_diff.png" marks the
// pixels that differ in magenta over a dimmed copy of the reference. A match
// writes nothing. With the environment variable ZEV_UPDATE_GOLDEN=1 the
// reference is written instead (on purpose, then looked at and committed).
#pragma once

#include "graphics/GfRgb.h"

class GfBuffer;

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace golden {

// Rows stride bytes apart, 0xAARRGGBB words. With a tolerance, each colour
// channel may differ by that much (a second painter against the reference
// of the first), and ZEV_UPDATE_GOLDEN leaves the reference alone.
::testing::AssertionResult matches(
    const std::string& name, const GfRgb* pixels, int width, int height, int strideBytes, int tolerance = 0);
// A drawn buffer, locked for the comparison.
::testing::AssertionResult matches(const std::string& name, GfBuffer& buffer, int tolerance = 0);
// A PNG file (any format libpng reads) against a reference, with the same
// tolerance.
::testing::AssertionResult fileMatches(const std::string& name, const std::string& pngPath, int tolerance = 0);

// A PNG as 0xFFRRGGBB words; empty when it cannot be read.
std::vector<GfRgb> readPng(const std::string& path, int* width, int* height);
bool writePng(const std::string& path, const GfRgb* pixels, int width, int height, int strideBytes);

} // namespace golden

#define EXPECT_SCREEN_MATCHES(name, pixels, width, height, stride)                                                     \
    EXPECT_TRUE(::golden::matches(name, pixels, width, height, stride))
#define EXPECT_SCREEN_MATCHES_WITHIN(name, pixels, width, height, stride, tolerance)                                   \
    EXPECT_TRUE(::golden::matches(name, pixels, width, height, stride, tolerance))
#define EXPECT_BUFFER_MATCHES(name, buffer) EXPECT_TRUE(::golden::matches(name, buffer))
