// The pixel operations of GfImage: fill, copy, grey, the mark and alpha scans
// and the hit test. Each reaches the pixels through lockMemBuf, so it works on
// the CPU-side copy of a blitter image as well.
#include "graphics/GfImage.h"

#include "base/Logger.h"

#include <cmath>
#include <cstring>

namespace {

// The lowest bit of blue is not colour but a per-pixel mark, so the operations here mask colour
// results with 0xFE where they must not set it by accident.
constexpr GfRgb c_markBit = 1;
constexpr GfRgb c_alphaMask = 0xFF000000u;

// The stride counts bytes, not pixels. Widening y first keeps the product out of int arithmetic.
inline GfRgb* rowAt(unsigned char* pixels, int y, int stride)
{
    return reinterpret_cast<GfRgb*>(pixels + ptrdiff_t(y) * stride);
}

inline unsigned alphaOf(GfRgb p)
{
    return p >> 24;
}

inline GfRgb pack(unsigned a, unsigned r, unsigned g, unsigned b)
{
    return (GfRgb(a) << 24) | (GfRgb(r) << 16) | (GfRgb(g) << 8) | GfRgb(b);
}

// A column or row from the hit test's line, truncated toward zero and kept
// within int (a touch far outside the image must not overflow the cast).
int truncated(float v)
{
    // NaN fails the comparison and takes the negative limit. Either limit lies far outside an
    // image, so hitTest's walk stops there.
    if (!std::isfinite(v))
        return v > 0 ? 1 << 30 : -(1 << 30);
    if (v > float(1 << 30))
        return 1 << 30;
    if (v < -float(1 << 30))
        return -(1 << 30);
    return static_cast<int>(v);
}

} // namespace

// m_hasMarks follows the colour's lowest bit because each pixel gets the same word: 0xFF000001
// sets it, 0xFF000000 clears it.
void GfImage::fill(GfRgb colour)
{
    if (!m_pixels)
        return;
    m_hasMarks = (colour & c_markBit) != 0;
    PixelLock pixels(*this);
    if (!pixels.get())
        return;
    size_t words = pixelBytes() / size_t(m_bytesPerPixel);
    auto* w = reinterpret_cast<GfRgb*>(pixels.get());
    for (size_t i = 0; i < words; ++i)
        w[i] = colour;
}

// Turns each marked pixel into an opaque one, with its colour scaled by its alpha as if laid over
// black. Unmarked pixels keep their value.
void GfImage::resolveMarkedPixels()
{
    if (!m_pixels)
        return;
    m_hasMarks = false;
    PixelLock pixels(*this);
    unsigned char* p = pixels.get();
    if (!p)
        return;
    for (int y = 0; y < m_height; ++y) {
        GfRgb* row = rowAt(p, y, m_stride);
        for (int x = 0; x < m_width; ++x) {
            GfRgb v = row[x];
            if (!(v & c_markBit))
                continue;
            unsigned a = alphaOf(v);
            // With alpha 128 and red 200 this gives (200 * 128) >> 8 = 100. Blue is masked once
            // more after the shift, because scaling can set its lowest bit again and the result
            // would count as marked.
            unsigned r = (((v >> 16) & 0xFE) * a) >> 8;
            unsigned g = (((v >> 8) & 0xFE) * a) >> 8;
            unsigned b = (((v & 0xFE) * a) >> 8) & 0xFE;
            row[x] = pack(255, r, g, b);
        }
    }
}

void GfImage::grey()
{
    if (!m_pixels)
        return;
    PixelLock pixels(*this);
    unsigned char* p = pixels.get();
    if (!p) {
        Logger::Instance()->Print("!!! %s Error locking memory !!!\n", "virtual void GfImage::grey()");
        return;
    }
    for (int y = 0; y < m_height; ++y) {
        GfRgb* row = rowAt(p, y, m_stride);
        for (int x = 0; x < m_width; ++x) {
            GfRgb v = row[x];
            // The weights 11, 16 and 5 add up to 32, so the quotient stays within 255. Pure green
            // 255 gives 4080 / 32 = 127, and the mask makes it 126, which keeps the mark bit clear
            // in blue.
            unsigned g = ((((v >> 16) & 0xFF) * 11 + ((v >> 8) & 0xFF) * 16 + (v & 0xFF) * 5) / 32) & 0xFE;
            // A marked pixel becomes opaque here, as its mark is lost with the new blue value.
            unsigned a = (v & c_markBit) ? 255 : alphaOf(v);
            row[x] = pack(a, g, g, g);
        }
    }
}

// The load functions call this after a successful decode, since an odd blue value in a picture
// would otherwise read as a mark: 0xFF0000FF becomes 0xFF0000FE.
void GfImage::clearLsbBlue()
{
    PixelLock pixels(*this);
    if (!pixels.get())
        Logger::Instance()->Print("!!! %s Error locking memory !!!\n", "virtual void GfImage::clearLsbBlue()");
    clearLsbBlue(pixels.get());
}

void GfImage::clearLsbBlue(unsigned char* pixels)
{
    if (!pixels) {
        Logger::Instance()->Print("!!! %s Invalid memory !!!\n", "virtual void GfImage::clearLsbBlue(unsigned char*)");
        return;
    }
    for (int y = 0; y < m_height; ++y) {
        GfRgb* row = rowAt(pixels, y, m_stride);
        for (int x = 0; x < m_width; ++x)
            row[x] &= ~c_markBit;
    }
}

void GfImage::checkAlpha()
{
    if (!m_pixels)
        return;
    PixelLock pixels(*this);
    checkAlpha(pixels.get());
}

// One pixel with alpha below 255 settles the answer and ends the scan; c_opaque needs a pass over
// the whole image. Without pixels the state stays as it was.
void GfImage::checkAlpha(unsigned char* pixels)
{
    if (!pixels) {
        Logger::Instance()->Print(
            "!!! %s Error locking memory !!!\n", "virtual void GfImage::checkAlpha(unsigned char*)");
        return;
    }
    for (int y = 0; y < m_height; ++y) {
        const GfRgb* row = rowAt(pixels, y, m_stride);
        for (int x = 0; x < m_width; ++x) {
            if ((row[x] & c_alphaMask) != c_alphaMask) {
                m_alphaState = c_hasAlpha;
                return;
            }
        }
    }
    m_alphaState = c_opaque;
}

// The scan runs only while the state is pending, and its result is kept for later calls. If the
// scan could not reach the pixels, the state is still pending and the answer is true, the cautious
// one for drawing.
bool GfImage::hasAlpha()
{
    if (m_alphaState == c_alphaPending)
        checkAlpha();
    return m_alphaState != c_opaque;
}

bool GfImage::hasAlpha(unsigned char* pixels)
{
    if (m_alphaState == c_alphaPending)
        checkAlpha(pixels);
    return m_alphaState != c_opaque;
}

// An empty source, or the image itself, leaves the destination untouched. Otherwise the
// destination takes the source's size, and the mark and alpha states travel with the pixels so
// that no new scan is needed.
void GfImage::copy(const GfImage* src)
{
    static const char* const c_where = "virtual void GfImage::copy(const GfImage*)";
    if (!src || src == this || !src->m_pixels || src->m_width <= 0 || src->m_height <= 0)
        return;
    if (m_width != src->m_width || m_height != src->m_height) {
        resize(src->m_width, src->m_height);
        if (!m_pixels)
            return;
    }
    m_hasMarks = src->m_hasMarks;
    m_alphaState = src->m_alphaState;
    PixelLock toPixels(*this);
    unsigned char* to = toPixels.get();
    if (!to) {
        Logger::Instance()->Print("!!! %s Error locking destination memory !!!\n", c_where);
        return;
    }
    PixelLock fromPixels(*src);
    unsigned char* from = fromPixels.get();
    if (!from) {
        toPixels.release();
        Logger::Instance()->Print("!!! %s Error locking source memory !!!\n", c_where);
        return;
    }
    if (m_stride == src->m_stride) {
        std::memcpy(to, from, pixelBytes());
    } else {
        Logger::Instance()->Print(
            "GfImage::copy Line length mismatch, copying line by line. Height=[%d], srcLineLen=[%d], dstLineLen=[%d]",
            m_height, src->m_stride, m_stride);
        // The shorter stride bounds each row copy, so neither buffer is overrun.
        size_t line = size_t(m_stride < src->m_stride ? m_stride : src->m_stride);
        for (int y = 0; y < m_height; ++y)
            std::memcpy(to + ptrdiff_t(y) * m_stride, from + ptrdiff_t(y) * src->m_stride, line);
    }
}

// The walk runs from the touched pixel outwards along the line through the
// image's centre, so a transparent pixel inside the outline still hits when a
// visible one lies further out.
bool GfImage::hitTest(const GfPoint& point, const GfPoint& origin) const
{
    if (!m_pixels)
        return false;
    int x = point.x - origin.x;
    int y = point.y - origin.y;
    int cx = m_width / 2;
    int cy = m_height / 2;
    int dy = cy - y;
    int dx = cx - x;
    // A zero difference counts as 1, which keeps both this division and the later ones by m
    // defined. A touch level with the centre therefore follows a very flat line instead of a
    // horizontal one.
    float m = float(dy ? dy : 1) / float(dx ? dx : 1);
    float b = float(y) - float(x) * m;
    auto visible = [this](int c, int r) {
        GfRgb v = pixel(c, r);
        return (v & c_markBit) || alphaOf(v) != 0;
    };
    int c = truncated((float(y) - b) / m);
    int r = y;
    while (contains(c, r)) {
        if (visible(c, r))
            return true;
        int left = r;
        // Each step moves one row away from the centre, so the walk must end. In a 100 × 100 image
        // a touch at (70, 60) gives m = 0.5 and b = 25, and visits (70, 60), (70, 61), (72, 62)
        // and so on; the column is computed from the row just left.
        r = r > cy ? r + 1 : r - 1;
        c = truncated((float(left) - b) / m);
    }
    // A line that leaves through a side still gets the edge pixel of its last row tested: the walk
    // above stops at (100, 76), and (99, 76) decides. Leaving through the top or bottom fails
    // contains.
    if (c < 0)
        c = 0;
    if (c > m_width - 1)
        c = m_width - 1;
    return contains(c, r) && visible(c, r);
}
