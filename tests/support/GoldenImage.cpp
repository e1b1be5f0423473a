/*
 * Compares pictures with reference PNGs and leaves image files behind when they differ. The buffer
 * and file variants only obtain pixels and pass them to the pixel variant of matches, which does
 * the comparing and reporting. Alpha is forced to 0xFF when pixels are read, written or compared,
 * so it can't cause a mismatch. Rewriting a reference is decided before the reference is read, so
 * that one which doesn't exist yet can be created.
 */
#include "support/GoldenImage.h"

#include "graphics/GfBuffer.h"

#include <png.h>

#include <cstdlib>
#include <cstring>

namespace golden {

namespace {

    std::string referencePath(const std::string& name)
    {
        return name.starts_with('/') ? name : std::string(ZEV_REF_IMGS) + "/" + name;
    }

    // Cuts at the last ".png": "graphics/scene.png" with "_err.png" gives
    // "graphics/scene_err.png". A name without ".png" just gets the suffix appended.
    std::string besidePath(const std::string& reference, const char* suffix)
    {
        const auto dot = reference.rfind(".png");
        return (dot == std::string::npos ? reference : reference.substr(0, dot)) + suffix;
    }

    // Just the exact value "1" turns updating on; unset, empty or "true" leaves the comparison in
    // force.
    bool updating()
    {
        const char* value = std::getenv("ZEV_UPDATE_GOLDEN");
        return value != nullptr && std::strcmp(value, "1") == 0;
    }

    GfRgb opaque(GfRgb pixel)
    {
        return 0xFF000000 | (pixel & 0xFFFFFF);
    }

    // The shifts 0, 8 and 16 visit the three colour channels and leave alpha out. Channels are
    // subtracted as int because unsigned values would wrap. With tolerance 2, 0x10 against 0x12
    // passes and 0x10 against 0x13 fails.
    bool near(GfRgb a, GfRgb b, int tolerance)
    {
        for (int shift = 0; shift < 24; shift += 8) {
            const int difference = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
            if (difference > tolerance || difference < -tolerance)
                return false;
        }
        return true;
    }

    // The stride counts bytes and may exceed width * 4, so the step is made on a byte pointer and
    // not on a pixel pointer.
    const GfRgb* rowOf(const GfRgb* pixels, int y, int strideBytes)
    {
        return reinterpret_cast<const GfRgb*>(
            reinterpret_cast<const unsigned char*>(pixels) + static_cast<std::ptrdiff_t>(y) * strideBytes);
    }

    constexpr GfRgb c_differs = 0xFFFF00FF;

    // A third of each channel: the reference stays recognisable under the
    // marks, and no dimmed pixel can be taken for one.
    GfRgb dimmed(GfRgb pixel)
    {
        GfRgb out = 0xFF000000;
        // A full channel of 255 becomes 85, so no dimmed pixel reaches the 0xFF channels of
        // c_differs.
        for (int shift = 0; shift < 24; shift += 8)
            out |= (((pixel >> shift) & 0xFF) / 3) << shift;
        return out;
    }

} // namespace

// An empty vector is the sign of failure; width and height are written only on success.
std::vector<GfRgb> readPng(const std::string& path, int* width, int* height)
{
    png_image image;
    // libpng's simplified interface expects a zeroed structure with the version set before the
    // first call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return {};
    image.format = PNG_FORMAT_BGRA; // little-endian 0xAARRGGBB words
    std::vector<GfRgb> pixels(static_cast<std::size_t>(image.width) * image.height);
    // A row stride of 0 means tightly packed rows, which is what the vector was sized for.
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return {};
    }
    *width = static_cast<int>(image.width);
    *height = static_cast<int>(image.height);
    for (GfRgb& pixel : pixels)
        pixel = opaque(pixel);
    return pixels;
}

bool writePng(const std::string& path, const GfRgb* pixels, int width, int height, int strideBytes)
{
    // The rows are copied without their padding, so the write below can also pass stride 0, and
    // the caller's pixels stay unchanged.
    std::vector<GfRgb> rows(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        const GfRgb* row = rowOf(pixels, y, strideBytes);
        for (int x = 0; x < width; ++x)
            rows[static_cast<std::size_t>(y) * width + x] = opaque(row[x]);
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_BGRA;
    return png_image_write_to_file(&image, path.c_str(), 0, rows.data(), 0, nullptr) != 0;
}

::testing::AssertionResult matches(
    const std::string& name, const GfRgb* pixels, int width, int height, int strideBytes, int tolerance)
{
    const std::string reference = referencePath(name);
    // Only an exact comparison may rewrite the reference. A call with a tolerance goes on to
    // compare even while updating is on.
    if (updating() && tolerance == 0) {
        if (!writePng(reference, pixels, width, height, strideBytes))
            return ::testing::AssertionFailure() << "cannot write " << reference;
        return ::testing::AssertionSuccess() << "rewrote " << reference;
    }
    int refWidth = 0;
    int refHeight = 0;
    std::vector<GfRgb> expected = readPng(reference, &refWidth, &refHeight);
    std::string problem;
    std::vector<GfRgb> diff;
    // readPng gives an empty result for a missing file and for an unreadable one alike. In this
    // case and on a size mismatch diff stays empty, so no "_diff.png" is written below.
    if (expected.empty()) {
        problem = "no reference (ZEV_UPDATE_GOLDEN=1 writes it)";
    } else if (refWidth != width || refHeight != height) {
        problem = "size " + std::to_string(width) + "x" + std::to_string(height) + " against the reference's "
            + std::to_string(refWidth) + "x" + std::to_string(refHeight);
    } else {
        int wrong = 0;
        int firstX = -1;
        int firstY = -1;
        diff.resize(expected.size());
        for (int y = 0; y < height; ++y) {
            const GfRgb* row = rowOf(pixels, y, strideBytes);
            for (int x = 0; x < width; ++x) {
                const std::size_t at = static_cast<std::size_t>(y) * width + x;
                const bool same = near(opaque(row[x]), expected[at], tolerance);
                diff[at] = same ? dimmed(expected[at]) : c_differs;
                // wrong++ is reached only for a differing pixel, so it counts them and is 0 just
                // at the first, in row order from the top left.
                if (!same && wrong++ == 0) {
                    firstX = x;
                    firstY = y;
                }
            }
        }
        if (wrong == 0)
            return ::testing::AssertionSuccess();
        char text[160];
        std::snprintf(text, sizeof text, "%d pixels differ, the first at (%d, %d)", wrong, firstX, firstY);
        problem = text;
    }
    const std::string error = besidePath(reference, "_err.png");
    writePng(error, pixels, width, height, strideBytes);
    auto failure = ::testing::AssertionFailure() << name << ": " << problem << "; picture written to " << error;
    if (!diff.empty()) {
        const std::string marked = besidePath(reference, "_diff.png");
        // diff is packed, so its stride is width * 4 whatever strideBytes the caller's picture
        // has.
        writePng(marked, diff.data(), width, height, width * 4);
        failure << ", the differing pixels marked in " << marked;
    }
    return failure;
}

::testing::AssertionResult matches(const std::string& name, GfBuffer& buffer, int tolerance)
{
    // Checked before locking, since the comparison reads four bytes for each pixel and a buffer
    // with fewer would be read past its rows.
    if (buffer.getBytesPerPixel() != 4)
        return ::testing::AssertionFailure()
            << name << ": a buffer of " << buffer.getBytesPerPixel() << " bytes a pixel, not 0xAARRGGBB words";
    // The lock covers the comparison and the writing of the failure pictures, as both read the
    // buffer's memory. The result is kept in a variable so that the unlock comes before the
    // return.
    const GfRgb* pixels = buffer.lockMemBuf();
    auto result = matches(name, pixels, buffer.getWidth(), buffer.getHeight(), buffer.getStride(), tolerance);
    buffer.unlockMemBuf();
    return result;
}

::testing::AssertionResult fileMatches(const std::string& name, const std::string& pngPath, int tolerance)
{
    int width = 0;
    int height = 0;
    std::vector<GfRgb> pixels = readPng(pngPath, &width, &height);
    // Reported here so that an unreadable picture isn't mistaken for a missing reference.
    if (pixels.empty())
        return ::testing::AssertionFailure() << "cannot read " << pngPath;
    return matches(name, pixels.data(), width, height, width * 4, tolerance);
}

} // namespace golden
