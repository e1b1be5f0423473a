// Whole-screen jobs of an 800x480 panel: each figure of the software blitter
// ("c2d") stands beside pixman's for the same job on the same pixels.
#include "platform/C2dLibrary.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdint>
#include <cstdlib>
#include <random>

namespace {

// Times fills, copies, a quarter turn, scaling and blending as pairs of benchmarks, one through
// the C2D calls and one through pixman. Each benchmark builds a Job, which owns a Blitter and two
// Surfaces painted from fixed seeds, and then hands one draw to measure, so allocation and
// painting stay outside the timed loop. Both libraries reach the same pixels, since a Surface
// wraps its locked C2D memory in a pixman image. The draws of one run share a destination, so a
// blending job works on the result of the iteration before it.
constexpr int c_width = 800;
constexpr int c_height = 480;

// A surface of the blitter and a pixman image over the same memory.
struct Surface {
    C2D_CONTEXT context;
    C2D_SURFACE surface = nullptr;
    // Address of the pixels while the surface is locked; paint, the pixman image and pixman_fill
    // all go through it.
    void* host = nullptr;
    // Bytes from one line to the next, not pixels.
    uint32_t stride = 0;
    pixman_image_t* image = nullptr;

    uint32_t format;

    Surface(C2D_CONTEXT c, uint32_t f, int width, int height)
        : context(c)
        , format(f)
    {
        C2dSurfaceDef def { format, static_cast<uint32_t>(width), static_cast<uint32_t>(height), 0, nullptr, nullptr,
            0 };
        // The stride goes in as 0 and is read back from def after the allocation. The lock is held
        // until the destructor, because the pixman image and paint use the host address directly.
        if (c2dSurfAlloc(c, &surface, &def) != C2D_STATUS_OK || c2dSurfLock(c, surface, &host) != C2D_STATUS_OK)
            std::abort();
        stride = def.stride;
        image = pixman_image_create_bits(format == C2D_COLOR_RGB565 ? PIXMAN_r5g6b5 : PIXMAN_a8r8g8b8, width, height,
            static_cast<uint32_t*>(host), static_cast<int>(stride));
    }
    ~Surface()
    {
        // The image goes first, as it only borrows the host memory that the unlock and the free
        // give up.
        pixman_image_unref(image);
        c2dSurfUnlock(context, surface);
        c2dSurfFree(context, surface);
    }
    // A copy would release the same surface and image twice.
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    // Premultiplied picture pixels: half opaque, a quarter clear, a quarter
    // translucent (random colours on a 16-bit surface).
    void paint(uint32_t seed)
    {
        // A fixed seed gives the same picture on each run and on both sides of a pair.
        std::mt19937 random(seed);
        const int w = pixman_image_get_width(image), h = pixman_image_get_height(image);
        for (int y = 0; y < h; ++y) {
            uint8_t* line = static_cast<uint8_t*>(host) + static_cast<size_t>(y) * stride;
            if (format == C2D_COLOR_RGB565) {
                for (int x = 0; x < w; ++x)
                    reinterpret_cast<uint16_t*>(line)[x] = static_cast<uint16_t>(random());
                continue;
            }
            auto* row = reinterpret_cast<uint32_t*>(line);
            for (int x = 0; x < w; ++x) {
                // Tiles of 16x16 pixels step through the four kinds, and the random bit mixes each
                // tile from two neighbouring kinds, so that opaque and clear pixels do not come
                // only in long runs. At x = 32, y = 0 the sum is 2 or 3: clear or translucent.
                const uint32_t pick = ((x / 16) + (y / 16) * 7 + random() % 2) % 4;
                const uint32_t a = pick < 2 ? 255 : pick == 2 ? 0 : 1 + random() % 254;
                // No colour part may exceed alpha in a premultiplied pixel. Drawing c from 0 to a
                // ensures it for c, a - c and c / 2: a = 100 and c = 40 give red 40, green 60,
                // blue 20.
                const uint32_t c = a == 0 ? 0 : random() % (a + 1);
                row[x] = a << 24 | c << 16 | (a - c) << 8 | c / 2;
            }
        }
    }
};

class Blitter {
public:
    Blitter()
    {
        if (c2dCreateContext(&m_context) != C2D_STATUS_OK)
            std::abort();
    }
    ~Blitter() { c2dDestroyContext(m_context); }
    Blitter(const Blitter&) = delete;
    Blitter& operator=(const Blitter&) = delete;

    C2D_CONTEXT context() const { return m_context; }

    // Sets the surfaces, rectangles and modes anew on each call, since the context is shared with
    // fill and keeps its state between draws. These calls are part of the timed work. The clip is
    // the destination rectangle itself.
    void blit(const Surface& src, const C2dRect& srcRect, const Surface& dst, const C2dRect& dstRect, uint32_t rotation,
        uint32_t alpha, C2D_ALPHA_BLEND_MODE blend, uint32_t stretch) const
    {
        c2dSetSrcSurface(m_context, src.surface);
        c2dSetDstSurface(m_context, dst.surface);
        c2dSetSrcRectangle(m_context, &srcRect);
        c2dSetDstRectangle(m_context, &dstRect);
        c2dSetDstClipRect(m_context, &dstRect);
        c2dSetDstRotate(m_context, rotation);
        c2dSetGlobalAlpha(m_context, alpha);
        c2dSetBlendMode(m_context, blend);
        c2dSetStretchMode(m_context, stretch);
        // A failed draw ends the program, so that its time never counts as a figure.
        if (c2dDrawBlit(m_context) != C2D_STATUS_OK)
            std::abort();
    }

    // Covers 800x480 whatever the surface's size, so dst must be at least that large; a Job's
    // destination is exactly that.
    void fill(const Surface& dst, uint32_t color, uint32_t alpha, C2D_ALPHA_BLEND_MODE blend) const
    {
        const C2dRect all { 0, 0, c_width, c_height };
        c2dSetSrcSurface(m_context, nullptr);
        c2dSetDstSurface(m_context, dst.surface);
        c2dSetDstRectangle(m_context, &all);
        c2dSetGlobalAlpha(m_context, alpha);
        c2dSetBlendMode(m_context, blend);
        c2dSetFgColor(m_context, color);
        if (c2dDrawRect(m_context, C2D_PARAM_FILL_BIT | C2D_PARAM_BLEND_BIT) != C2D_STATUS_OK)
            std::abort();
    }

private:
    C2D_CONTEXT m_context = nullptr;
};

void countPixels(benchmark::State& state)
{
    // Counts destination pixels, 384000 per iteration, also when the source is smaller, as in the
    // scaling jobs.
    state.SetItemsProcessed(state.iterations() * c_width * c_height);
}

pixman_color_t pixmanColor(uint32_t argb)
{
    // Repeats the byte in both halves of the 16-bit channel, so that full stays full: 0xFF becomes
    // 0xFFFF and 0x80 becomes 0x8080. The parts are not multiplied by alpha here, so argb has to
    // be premultiplied already, as pixman expects.
    auto wide = [](uint32_t v) { return static_cast<uint16_t>(v * 0x101); };
    return { wide((argb >> 16) & 0xFF), wide((argb >> 8) & 0xFF), wide(argb & 0xFF), wide(argb >> 24) };
}

const C2dRect c_screen { 0, 0, c_width, c_height };

// The surfaces of one job: a painted source (when it has one) and a
// destination of the screen's size.
struct Job {
    // Declared first because the surfaces are made from its context and must be freed before it is
    // destroyed; members go in reverse order.
    Blitter blitter;
    Surface src;
    Surface dst;
    Job(uint32_t srcFormat, int srcWidth, int srcHeight, uint32_t dstFormat)
        : src(blitter.context(), srcFormat, srcWidth, srcHeight)
        , dst(blitter.context(), dstFormat, c_width, c_height)
    {
        src.paint(1);
        dst.paint(2);
    }
    explicit Job(uint32_t dstFormat = C2D_COLOR_ARGB8888)
        : Job(C2D_COLOR_ARGB8888, c_width, c_height, dstFormat)
    {
    }

    // The same picture through pixman: op from the source (and mask) over the whole screen.
    void composite(pixman_op_t op, pixman_image_t* mask = nullptr) const
    {
        // The size is the destination's. A source of another size needs a transform on its image
        // beforehand, as the rotating and scaling jobs set.
        pixman_image_composite32(op, src.image, mask, dst.image, 0, 0, 0, 0, 0, 0, c_width, c_height);
    }
};

template <typename Draw> void measure(benchmark::State& state, Draw draw)
{
    for (auto _ : state)
        draw();
    countPixels(state);
}

void Fill_c2d(benchmark::State& state)
{
    Job j;
    measure(state, [&] { j.blitter.fill(j.dst, 0xFF204060u, 255, C2D_ALPHA_BLEND_NONE); });
}

void Fill_pixman(benchmark::State& state)
{
    Job j;
    measure(state, [&] {
        // pixman_fill counts its stride in 32-bit words, hence the division by 4: 3200 bytes would
        // be 800 words.
        pixman_fill(static_cast<uint32_t*>(j.dst.host), static_cast<int>(j.dst.stride / 4), 32, 0, 0, c_width, c_height,
            0xFF204060u);
    });
}

void FillTranslucent_c2d(benchmark::State& state)
{
    Job j;
    measure(state, [&] { j.blitter.fill(j.dst, 0x80102030u, 255, C2D_ALPHA_BLEND_SRCOVER); });
}

void FillTranslucent_pixman(benchmark::State& state)
{
    Job j;
    const pixman_color_t color = pixmanColor(0x80102030u);
    const pixman_rectangle16_t all { 0, 0, c_width, c_height };
    measure(state, [&] { pixman_image_fill_rectangles(PIXMAN_OP_OVER, j.dst.image, &color, 1, &all); });
}

void copyC2d(benchmark::State& state, uint32_t dstFormat)
{
    Job j(dstFormat);
    measure(state,
        [&] { j.blitter.blit(j.src, c_screen, j.dst, c_screen, 0, 255, C2D_ALPHA_BLEND_NONE, C2D_STRETCH_NEAREST); });
}

void copyPixman(benchmark::State& state, uint32_t dstFormat)
{
    Job j(dstFormat);
    measure(state, [&] { j.composite(PIXMAN_OP_SRC); });
}

void Copy_c2d(benchmark::State& state)
{
    copyC2d(state, C2D_COLOR_ARGB8888);
}

void Copy_pixman(benchmark::State& state)
{
    copyPixman(state, C2D_COLOR_ARGB8888);
}

void CopyTo565_c2d(benchmark::State& state)
{
    copyC2d(state, C2D_COLOR_RGB565);
}

void CopyTo565_pixman(benchmark::State& state)
{
    copyPixman(state, C2D_COLOR_RGB565);
}

// The page flip of a panel mounted a quarter turn round: the 480x800 logical
// screen onto the 800x480 device.
void CopyRotate90_c2d(benchmark::State& state)
{
    Job j(C2D_COLOR_ARGB8888, c_height, c_width, C2D_COLOR_ARGB8888);
    measure(state, [&] {
        // The source rectangle is 480 wide and 800 high, the screen's sides swapped.
        j.blitter.blit(j.src, C2dRect { 0, 0, c_height, c_width }, j.dst, c_screen, 90, 255, C2D_ALPHA_BLEND_NONE,
            C2D_STRETCH_NEAREST);
    });
}

void CopyRotate90_pixman(benchmark::State& state)
{
    Job j(C2D_COLOR_ARGB8888, c_height, c_width, C2D_COLOR_ARGB8888);
    // Destination (x, y) reads source (height - 1 - y, x): a quarter turn counter-clockwise.
    pixman_transform_t turn;
    // A pixman transform leads from destination to source. With cosine 0 and sine 1 it gives (-y,
    // x), which lies left of the source until the translation adds 480. It is 480 and not 479
    // because pixman samples at pixel centres: (0.5, 0.5) goes to (479.5, 0.5), which is pixel
    // (479, 0).
    pixman_transform_init_rotate(&turn, 0, pixman_int_to_fixed(1));
    pixman_transform_translate(&turn, nullptr, pixman_int_to_fixed(c_height), 0);
    pixman_image_set_transform(j.src.image, &turn);
    measure(state, [&] { j.composite(PIXMAN_OP_SRC); });
}

// A 500x300 picture stretched over the screen.
constexpr int c_pictureWidth = 500;
constexpr int c_pictureHeight = 300;

void scaledC2d(benchmark::State& state, uint32_t stretch)
{
    Job j(C2D_COLOR_ARGB8888, c_pictureWidth, c_pictureHeight, C2D_COLOR_ARGB8888);
    measure(state, [&] {
        j.blitter.blit(j.src, C2dRect { 0, 0, c_pictureWidth, c_pictureHeight }, j.dst, c_screen, 0, 255,
            C2D_ALPHA_BLEND_NONE, stretch);
    });
}

void scaledPixman(benchmark::State& state, pixman_filter_t filter)
{
    Job j(C2D_COLOR_ARGB8888, c_pictureWidth, c_pictureHeight, C2D_COLOR_ARGB8888);
    pixman_transform_t scale;
    // The factors are source over destination, 500 / 800 and 300 / 480, both 0.625, so enlarging
    // takes a factor below one.
    pixman_transform_init_scale(&scale, pixman_double_to_fixed(double(c_pictureWidth) / c_width),
        pixman_double_to_fixed(double(c_pictureHeight) / c_height));
    pixman_image_set_transform(j.src.image, &scale);
    pixman_image_set_filter(j.src.image, filter, nullptr, 0);
    // Bilinear samples at the border reach past the picture: the first centre, 0.5, maps to 0.3125
    // and so mixes pixels -1 and 0. Repeating the edge pixel keeps transparent black out of the
    // border.
    pixman_image_set_repeat(j.src.image, PIXMAN_REPEAT_PAD);
    measure(state, [&] { j.composite(PIXMAN_OP_SRC); });
}

void ScaleNearest_c2d(benchmark::State& state)
{
    scaledC2d(state, C2D_STRETCH_NEAREST);
}

void ScaleNearest_pixman(benchmark::State& state)
{
    scaledPixman(state, PIXMAN_FILTER_NEAREST);
}

void ScaleBilinear_c2d(benchmark::State& state)
{
    scaledC2d(state, C2D_STRETCH_BILINEAR);
}

void ScaleBilinear_pixman(benchmark::State& state)
{
    scaledPixman(state, PIXMAN_FILTER_BILINEAR);
}

void blendC2d(benchmark::State& state, uint32_t alpha)
{
    Job j;
    measure(state, [&] {
        j.blitter.blit(j.src, c_screen, j.dst, c_screen, 0, alpha, C2D_ALPHA_BLEND_SRCOVER, C2D_STRETCH_NEAREST);
    });
}

void blendPixman(benchmark::State& state, uint32_t alpha)
{
    Job j;
    const pixman_color_t strength = pixmanColor(alpha << 24);
    // Only the mask's alpha weighs the source: 160 gives 160 / 255, about 0.63, so an opaque pixel
    // keeps about 0.37 of the destination. At 255 a mask would change nothing and only add work,
    // so none is used.
    pixman_image_t* mask = alpha == 255 ? nullptr : pixman_image_create_solid_fill(&strength);
    measure(state, [&] { j.composite(PIXMAN_OP_OVER, mask); });
    if (mask != nullptr)
        pixman_image_unref(mask);
}

void Blend_c2d(benchmark::State& state)
{
    blendC2d(state, 255);
}

void Blend_pixman(benchmark::State& state)
{
    blendPixman(state, 255);
}

void BlendGlobalAlpha_c2d(benchmark::State& state)
{
    blendC2d(state, 160);
}

void BlendGlobalAlpha_pixman(benchmark::State& state)
{
    blendPixman(state, 160);
}

} // namespace

// Benchmarks run in the order of registration, which puts the two figures of a job on adjacent
// lines.
BENCHMARK(Fill_c2d);
BENCHMARK(Fill_pixman);
BENCHMARK(FillTranslucent_c2d);
BENCHMARK(FillTranslucent_pixman);
BENCHMARK(Copy_c2d);
BENCHMARK(Copy_pixman);
BENCHMARK(CopyTo565_c2d);
BENCHMARK(CopyTo565_pixman);
BENCHMARK(CopyRotate90_c2d);
BENCHMARK(CopyRotate90_pixman);
BENCHMARK(ScaleNearest_c2d);
BENCHMARK(ScaleNearest_pixman);
BENCHMARK(ScaleBilinear_c2d);
BENCHMARK(ScaleBilinear_pixman);
BENCHMARK(Blend_c2d);
BENCHMARK(Blend_pixman);
BENCHMARK(BlendGlobalAlpha_c2d);
BENCHMARK(BlendGlobalAlpha_pixman);

BENCHMARK_MAIN();
