// The painters' pixel rates on an 800x480 screen buffer, in destination
// pixels per second: opaque and blended fills, copies of an opaque image,
// blits of an image with alpha, grey drawing and area-averaged scaling (a
// 1600x960 picture to half size and an 800x480 one to 3/4) by the software
// painter ("zev") and by the blitter painter on the software blitter ("c2d"),
// beside pixman doing the same job ("pixman": SRC and OVER composites, the
// grey as a copy and a saturation composite, the scaling with a box
// separable-convolution filter, the area average), and one memcpy of the
// frame as the bound of the copies ("memcpy"). Text: a row of labels laid
// out and drawn by the painter against cairo showing the same strings.
#include "graphics/GfBuffer.h"
#include "graphics/GfFontEngine.h"
#include "graphics/GfImage.h"
#include "graphics/GfImageFactory.h"
#include "graphics/GfPainter.h"
#include "imx/C2dBuffer.h"
#include "imx/C2dImageFactory.h"
#include "imx/C2dPainter.h"

#include <benchmark/benchmark.h>
#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <pixman.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int c_width = 800;
constexpr int c_height = 480;
constexpr const char* c_font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* c_label = "Living Room 21";
// 24 rows of 20 pixels fill the height of 480 exactly.
constexpr int c_labels = 24;

// The values index c_jobNames, and main() counts from the first to the last of them. A new job
// needs a name at the same position and a case in both switches, and main()'s bound must still be
// the last one.
enum Job { OpaqueFill, BlendFill, Copy, AlphaBlit, Grey, ScaleHalf, ScaleThreeQuarters };

// The counter holds the total for the whole run, and kIsRate makes the library divide it by the
// run's time. The product is formed in double.
void reportPixels(benchmark::State& state, int64_t perIteration)
{
    state.counters["pixels"]
        = benchmark::Counter(double(perIteration) * double(state.iterations()), benchmark::Counter::kIsRate);
}

// A picture with smooth colours, and alpha across it when withAlpha.
void paintPicture(GfImage* image, bool withAlpha)
{
    for (int y = 0; y < image->getHeight(); ++y)
        for (int x = 0; x < image->getWidth(); ++x) {
            // Alpha rises from left to right: 0 at x = 0, 400 * 255 / 800 = 127 in the middle and
            // 254 at x = 799. The colours are stored as they are, not multiplied by alpha, unlike
            // those in PixmanPicture.
            const GfRgb alpha = withAlpha ? GfRgb((x * 255) / image->getWidth()) : 0xFF;
            image->setPixel(
                x, y, (alpha << 24) | (GfRgb(x & 0xFF) << 16) | (GfRgb(y & 0xFF) << 8) | GfRgb((x + y) & 0xFE));
        }
    image->setAlphaState(GfImage::c_alphaPending);
}

// Creates, paints and then prepares the image, in that order, and hands it to the caller. The
// factory decides which kind of image is made, so the same steps serve both painters.
std::unique_ptr<GfImage> picture(GfImageFactory& factory, int width, int height, bool withAlpha)
{
    std::unique_ptr<GfImage> image(factory.create(width, height, 32, false, GfString("bench"), 0, 0, 0, 0));
    paintPicture(image.get(), withAlpha);
    image->prepare(true);
    return image;
}

// Does one job once and returns the destination pixels it covered, which the callers turn into a
// rate. Both painters run through here, so they get the same calls with the same arguments.
int64_t runPainter(GfPainter& painter, Job job, const GfImage* opaque, const GfImage* alpha, const GfImage* large)
{
    switch (job) {
    case OpaqueFill:
        painter.fillRect(0, 0, c_width, c_height, 0xFF336698, 255);
        break;
    case BlendFill:
        painter.fillRect(0, 0, c_width, c_height, 0xFF336698, 128);
        break;
    case Copy:
        painter.drawImage(0, 0, opaque, 255, 0, 0, c_width, c_height);
        break;
    case AlphaBlit:
        painter.drawImage(0, 0, alpha, 255, 0, 0, c_width, c_height);
        break;
    case Grey:
        // Grey is a setting of the painter and not of the call, so it is taken back after the
        // drawing.
        painter.setGrey(true);
        painter.drawImage(0, 0, opaque, 255, 0, 0, c_width, c_height);
        painter.setGrey(false);
        break;
    case ScaleHalf:
        // The scale arguments are in 256ths: 128 halves the 1600x960 picture, which then fills the
        // 800x480 screen, and 192 below makes three quarters.
        painter.drawScaleImage(0, 0, large, 255, 128, 128, 0, 0, c_width, c_height);
        break;
    case ScaleThreeQuarters:
        painter.drawScaleImage(0, 0, opaque, 255, 192, 192, 0, 0, c_width, c_height);
        // The one job that does not fill the screen: 600 * 360 = 216,000 pixels instead of
        // 384,000. Counting the whole screen would overstate its rate.
        return int64_t(c_width * 3 / 4) * (c_height * 3 / 4);
    }
    return int64_t(c_width) * c_height;
}

// Pictures, buffer and painter are made before the timed loop. The buffer is not cleared between
// iterations, so a blending job works on the result of the one before.
void Painter_zev(benchmark::State& state, Job job)
{
    GfImageFactory factory;
    std::unique_ptr<GfImage> opaque = picture(factory, c_width, c_height, false);
    std::unique_ptr<GfImage> alpha = picture(factory, c_width, c_height, true);
    std::unique_ptr<GfImage> large = picture(factory, 2 * c_width, 2 * c_height, false);
    GfBuffer buffer(c_width, c_height);
    buffer.fill(0xFF000000);
    GfPainter painter(&buffer);
    painter.setClip({ 0, 0, c_width - 1, c_height - 1 });
    int64_t pixels = 0;
    for (auto _ : state) {
        pixels = runPainter(painter, job, opaque.get(), alpha.get(), large.get());
        benchmark::DoNotOptimize(buffer.scanLine(0));
        // Follows each scanLine() call, so that the buffer is not still held when the next
        // iteration draws.
        buffer.unlockMemBuf();
    }
    reportPixels(state, pixels);
}

void Painter_c2d(benchmark::State& state, Job job)
{
    // The pictures come from the blitter's own factory, while picture() and runPainter() are
    // shared with the software painter.
    C2dImageFactory factory;
    std::unique_ptr<GfImage> opaque = picture(factory, c_width, c_height, false);
    std::unique_ptr<GfImage> alpha = picture(factory, c_width, c_height, true);
    std::unique_ptr<GfImage> large = picture(factory, 2 * c_width, 2 * c_height, false);
    C2dBuffer buffer(c_width, c_height);
    C2dPainter painter(&buffer);
    painter.setClip({ 0, 0, c_width - 1, c_height - 1 });
    int64_t pixels = 0;
    for (auto _ : state) {
        pixels = runPainter(painter, job, opaque.get(), alpha.get(), large.get());
        benchmark::DoNotOptimize(buffer.scanLine(0)); // waits for the blitter
        buffer.unlockMemBuf();
    }
    reportPixels(state, pixels);
}

// Pixels and the pixman image that refers to them. pixman does not copy the bits, so they must
// stay in place as long as the image. The destructor releases the image before the vector goes,
// and copying is deleted because a second object would release the same image again.
struct PixmanPicture {
    std::vector<uint32_t> bits;
    pixman_image_t* image = nullptr;
    PixmanPicture(int width, int height, bool withAlpha)
        : bits(size_t(width) * height)
    {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const uint32_t a = withAlpha ? uint32_t((x * 255) / width) : 0xFF;
                // pixman expects colours already multiplied by alpha. At x = 400 alpha is 127 and
                // red is 400 & 0xFF = 144, which is stored as 144 * 127 / 255 = 71.
                const auto pm = [a](uint32_t c) { return (c * a) / 255; };
                bits[size_t(y) * width + x]
                    = (a << 24) | (pm(x & 0xFF) << 16) | (pm(y & 0xFF) << 8) | pm((x + y) & 0xFE);
            }
        // The x8 format tells pixman that there is no alpha to consider, so the opaque picture is
        // treated as such.
        image = pixman_image_create_bits(
            withAlpha ? PIXMAN_a8r8g8b8 : PIXMAN_x8r8g8b8, width, height, bits.data(), width * 4);
    }
    ~PixmanPicture() { pixman_image_unref(image); }
    PixmanPicture(const PixmanPicture&) = delete;
    PixmanPicture& operator=(const PixmanPicture&) = delete;
};

// Changes the image for good: every later composite from it is scaled. That is why the caller
// keeps a second opaque picture for the 3/4 job instead of scaling the one the copies use.
void scaledSource(pixman_image_t* source, double factor)
{
    pixman_transform_t transform;
    // A pixman transform leads from destination to source, hence the inverse: for a factor of 0.5
    // the scale is 2, and destination column 10 reads around source column 20.
    pixman_transform_init_scale(&transform, pixman_double_to_fixed(1 / factor), pixman_double_to_fixed(1 / factor));
    pixman_image_set_transform(source, &transform);
    int count = 0;
    // The box as wide as one destination pixel in the source makes each result the average of the
    // area it covers. The last two arguments give one bit of sub-pixel position, so two sets of
    // weights, for each axis.
    pixman_fixed_t* params = pixman_filter_create_separable_convolution(&count, pixman_double_to_fixed(1 / factor),
        pixman_double_to_fixed(1 / factor), PIXMAN_KERNEL_IMPULSE, PIXMAN_KERNEL_IMPULSE, PIXMAN_KERNEL_BOX,
        PIXMAN_KERNEL_BOX, 1, 1);
    pixman_image_set_filter(source, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, params, count);
    // pixman_image_set_filter has taken its own copy of the parameters.
    free(params);
}

void Painter_pixman(benchmark::State& state, Job job)
{
    PixmanPicture opaque(c_width, c_height, false);
    PixmanPicture alpha(c_width, c_height, true);
    PixmanPicture large(2 * c_width, 2 * c_height, false);
    PixmanPicture scaledOpaque(c_width, c_height, false);
    scaledSource(large.image, 0.5);
    scaledSource(scaledOpaque.image, 0.75);
    std::vector<uint32_t> bits(size_t(c_width) * c_height, 0xFF000000);
    pixman_image_t* screen = pixman_image_create_bits(PIXMAN_a8r8g8b8, c_width, c_height, bits.data(), c_width * 4);
    // pixman colours have 16 bits a channel, so each byte is doubled: 0x33 becomes 0x3333. This is
    // the colour the painters fill with.
    const pixman_color_t colour { 0x3333, 0x6666, 0x9898, 0xFFFF };
    // The same colour for the blend at alpha 128, which is 0x8080 here. As the channels must be
    // premultiplied they are halved: 0x6666 becomes 0x3333.
    const pixman_color_t half { 0x1999, 0x3333, 0x4C4C, 0x8080 };
    const pixman_color_t grey { 0x8080, 0x8080, 0x8080, 0xFFFF };
    pixman_image_t* greySolid = pixman_image_create_solid_fill(&grey);
    const pixman_rectangle16_t whole { 0, 0, c_width, c_height };
    // Holds for all jobs but the 3/4 scaling, which sets its own smaller count.
    int64_t pixels = int64_t(c_width) * c_height;
    for (auto _ : state) {
        switch (job) {
        case OpaqueFill:
            pixman_image_fill_rectangles(PIXMAN_OP_SRC, screen, &colour, 1, &whole);
            break;
        case BlendFill:
            pixman_image_fill_rectangles(PIXMAN_OP_OVER, screen, &half, 1, &whole);
            break;
        case Copy:
            pixman_image_composite32(PIXMAN_OP_SRC, opaque.image, nullptr, screen, 0, 0, 0, 0, 0, 0, c_width, c_height);
            break;
        case AlphaBlit:
            pixman_image_composite32(PIXMAN_OP_OVER, alpha.image, nullptr, screen, 0, 0, 0, 0, 0, 0, c_width, c_height);
            break;
        case Grey:
            pixman_image_composite32(PIXMAN_OP_SRC, opaque.image, nullptr, screen, 0, 0, 0, 0, 0, 0, c_width, c_height);
            // This operator keeps the hue and brightness of what is on the screen and takes the
            // saturation from the source. A grey source has none, so the picture copied just
            // before loses its colour. Without that copy only the first iteration would have
            // colour to remove.
            pixman_image_composite32(
                PIXMAN_OP_HSL_SATURATION, greySolid, nullptr, screen, 0, 0, 0, 0, 0, 0, c_width, c_height);
            break;
        case ScaleHalf:
            // No scale appears in the call: it is part of the source image, and the size given is
            // that of the destination.
            pixman_image_composite32(PIXMAN_OP_SRC, large.image, nullptr, screen, 0, 0, 0, 0, 0, 0, c_width, c_height);
            break;
        case ScaleThreeQuarters:
            pixels = int64_t(c_width * 3 / 4) * (c_height * 3 / 4);
            pixman_image_composite32(PIXMAN_OP_SRC, scaledOpaque.image, nullptr, screen, 0, 0, 0, 0, 0, 0,
                c_width * 3 / 4, c_height * 3 / 4);
            break;
        }
        benchmark::DoNotOptimize(bits.data());
    }
    // The images are released while the pixel vector they refer to still exists.
    pixman_image_unref(greySolid);
    pixman_image_unref(screen);
    reportPixels(state, pixels);
}

// The least a copy of the frame costs: one memcpy of its 1.5 MB between two
// buffers, the bound of the Copy rows.
void Painter_memcpy_Copy(benchmark::State& state)
{
    std::vector<uint32_t> source(size_t(c_width) * c_height, 0xFF336698);
    std::vector<uint32_t> screen(size_t(c_width) * c_height, 0xFF000000);
    for (auto _ : state) {
        std::memcpy(screen.data(), source.data(), screen.size() * sizeof(uint32_t));
        // Together with the next line this makes the compiler treat the copied frame as used, so
        // that it cannot drop the copy.
        benchmark::DoNotOptimize(screen.data());
        benchmark::ClobberMemory();
    }
    reportPixels(state, int64_t(c_width) * c_height);
}

// In the order of Job, whose values are the indexes.
constexpr const char* c_jobNames[]
    = { "OpaqueFill", "BlendFill", "Copy", "AlphaBlit", "Grey", "ScaleHalf", "ScaleThreeQuarters" };

// Labels per iteration, in glyphs per second and pixels of the row.
void Text_zev(benchmark::State& state)
{
    // The font engine is set up before the first font is made, and the font gets its file and size
    // before it is asked whether it is valid. None of this is timed.
    GfFontEngine::getInstance()->realize();
    auto font = std::make_shared<GfFont>(1);
    font->setFontFile(GfString(c_font), 0);
    font->setSize(16);
    if (!font->isValid()) {
        state.SkipWithError("no test font");
        return;
    }
    GfBuffer buffer(c_width, c_height);
    buffer.fill(0xFF000000);
    GfPainter painter(&buffer);
    painter.setClip({ 0, 0, c_width - 1, c_height - 1 });
    painter.m_font = font;
    painter.setTextColor(0xFFFFFFFF, 255);
    const std::string label(c_label);
    // Widens the label character by character, which is enough for its plain ASCII text.
    const GfWideString text(label.begin(), label.end());
    for (auto _ : state)
        for (int i = 0; i < c_labels; ++i)
            painter.layout({ 0, i * 20, c_width - 1, i * 20 + 19 }, 0x11, {}, false, text, nullptr);
    state.counters["labels"] = benchmark::Counter(double(state.iterations()) * c_labels, benchmark::Counter::kIsRate);
}

void Text_cairo(benchmark::State& state)
{
    // The same font file through FreeType, so that no font look-up is timed.
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, c_font, 0, &face) != 0) {
        state.SkipWithError("no test font");
        return;
    }
    // The cairo face only refers to the FreeType face, which must therefore live until cairo has
    // let go of it.
    cairo_font_face_t* fontFace = cairo_ft_font_face_create_for_ft_face(face, 0);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, c_width, c_height);
    cairo_t* cr = cairo_create(surface);
    cairo_set_font_face(cr, fontFace);
    cairo_set_font_size(cr, 16);
    cairo_set_source_rgb(cr, 1, 1, 1);
    for (auto _ : state)
        for (int i = 0; i < c_labels; ++i) {
            // cairo places text by its baseline, here 15 pixels down in each 20-pixel row, so the
            // last label sits at 23 * 20 + 15 = 475.
            cairo_move_to(cr, 4, i * 20 + 15);
            cairo_show_text(cr, c_label);
        }
    cairo_surface_flush(surface);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    cairo_font_face_destroy(fontFace);
    // cairo can keep fonts in its caches after the last reference is dropped, and these would
    // still use the FreeType face. The call empties the caches, so it must come after all cairo
    // objects are destroyed and before the face is closed.
    cairo_debug_reset_static_data();
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    state.counters["labels"] = benchmark::Counter(double(state.iterations()) * c_labels, benchmark::Counter::kIsRate);
}

} // namespace

// Named by hand in the pattern main() uses, so that this row can be selected and read beside the
// other Copy rows.
BENCHMARK(Painter_memcpy_Copy)->Name("Painter_memcpy/Copy")->Unit(benchmark::kMicrosecond);
BENCHMARK(Text_zev)->Unit(benchmark::kMicrosecond);
BENCHMARK(Text_cairo)->Unit(benchmark::kMicrosecond);

// A main of its own, because the names of the painter benchmarks are put together at run time.
// They have to be registered before the run starts, or a filter on the command line could not find
// them.
int main(int argc, char** argv)
{
    // Named after the job ("Painter_zev/BlendFill"), painter by painter.
    const std::pair<const char*, void (*)(benchmark::State&, Job)> painters[]
        = { { "Painter_zev/", Painter_zev }, { "Painter_c2d/", Painter_c2d }, { "Painter_pixman/", Painter_pixman } };
    // Three painters with seven jobs each make 21 benchmarks. The job is passed on as the second
    // argument of the function, so "Painter_c2d/Copy" calls Painter_c2d with Copy.
    for (const auto& [prefix, run] : painters)
        for (int job = OpaqueFill; job <= ScaleThreeQuarters; ++job)
            benchmark::RegisterBenchmark((std::string(prefix) + c_jobNames[job]).c_str(), run, Job(job))
                ->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    // Initialize has removed the options it knows, so whatever is left is an error, and the
    // program ends before anything is measured.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
