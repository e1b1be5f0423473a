// Decoding a small photo set (four 800x480 pictures of smooth gradients with
// grain, made and encoded here) through the image factory ("factory", the
// program's own path: codec lock, checks, BGRA pixels, mark clearing) beside
// the libraries' own minimal decode loops ("libpng": the simplified API into
// BGRA; "libjpeg": scanlines into an RGB buffer). Throughput is in decoded
// pixel bytes (width x height x 4) per second of real time. The JPEG factory
// figure is given twice: with the pauses the panel's decodes make for its
// other threads (six 1 ms sleeps a picture) and without them.
#include "graphics/GfImage.h"
#include "graphics/GfImageFactory.h"
#include "graphics/GfJpegDecoder.h"

#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// Every picture has this size, and the buffers, the width check and the throughput figure all rely
// on it.
constexpr int c_width = 800;
constexpr int c_height = 480;
constexpr int c_pictures = 4;

using Bytes = std::vector<unsigned char>;

// A picture with the statistics of a photo: broad gradients, some edges and
// grain that the encoders cannot predict away.
Bytes photo(int seed)
{
    Bytes rgb(size_t(c_width) * c_height * 3);
    // A fixed start value for each seed: the grain differs between pictures but is the same in
    // every run, so the encoded sizes do not vary from run to run.
    uint32_t state = 0x9E3779B9u * uint32_t(seed + 1);
    for (int y = 0; y < c_height; ++y)
        for (int x = 0; x < c_width; ++x) {
            state = state * 1664525u + 1013904223u;
            // The top four bits give 0 to 15, so the grain runs from -8 to 7.
            int grain = int(state >> 28) - 8;
            // Tiles of 97x61 pixels step through 0, 25 and 50, and the seed shifts the pattern. At
            // x = 100, y = 0, seed 0 this is (1 + 0 + 0) % 3 * 25 = 25.
            int edge = ((x / 97 + y / 61 + seed) % 3) * 25;
            unsigned char* p = &rgb[(size_t(y) * c_width + x) * 3];
            // The clamp is needed: at x = 799 the gradient is 254, and with an edge of 50 and a
            // grain of 7 the sum of 311 would wrap in a byte.
            p[0] = static_cast<unsigned char>(std::clamp((x * 255) / c_width + edge + grain, 0, 255));
            p[1] = static_cast<unsigned char>(std::clamp((y * 255) / c_height + grain, 0, 255));
            p[2] = static_cast<unsigned char>(std::clamp(128 + edge - grain + seed * 20, 0, 255));
        }
    return rgb;
}

Bytes encodePng(const Bytes& rgb)
{
    png_image image {};
    image.version = PNG_IMAGE_VERSION;
    image.width = c_width;
    image.height = c_height;
    image.format = PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    // The call without a buffer only works out the size needed. The second call writes into a
    // buffer of that size and sets size to the bytes really used. A row stride of 0 means tightly
    // packed rows.
    png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr);
    Bytes out(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, rgb.data(), 0, nullptr))
        std::abort();
    out.resize(size);
    return out;
}

Bytes encodeJpeg(const Bytes& rgb)
{
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Given a null buffer, libjpeg allocates one with malloc and enlarges it as needed. Pointer
    // and size are final only after jpeg_finish_compress, and freeing the buffer is left to the
    // caller.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = c_width;
    info.image_height = c_height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 85, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<unsigned char*>(&rgb[size_t(info.next_scanline) * c_width * 3]);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    Bytes out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

struct PhotoSet {
    std::vector<Bytes> png;
    std::vector<Bytes> jpeg;
};

// Built on the first call and kept for the rest of the run. The benchmarks fetch the set before
// their timed loops, so the encoding is never measured.
const PhotoSet& photos()
{
    static const PhotoSet set = [] {
        PhotoSet s;
        for (int i = 0; i < c_pictures; ++i) {
            Bytes rgb = photo(i);
            s.png.push_back(encodePng(rgb));
            s.jpeg.push_back(encodeJpeg(rgb));
        }
        return s;
    }();
    return set;
}

// One iteration decodes one picture and counts as 800 * 480 * 4 = 1,536,000 bytes. The libjpeg
// loop writes only three bytes a pixel but is counted the same way, so that the rates compare by
// picture.
void account(benchmark::State& state)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * c_width * c_height * 4);
}

// Takes the pictures in turn, 0, 1, 2, 3 and then 0 again. Making and destroying the image object
// both fall inside the timed loop.
void factoryDecode(benchmark::State& state, const std::vector<Bytes>& set, bool png)
{
    GfImageFactory* factory = GfImage::getFactory();
    size_t i = 0;
    for (auto _ : state) {
        const Bytes& data = set[i++ % set.size()];
        std::unique_ptr<GfImage> image(factory->create(
            int(data.size()), reinterpret_cast<const char*>(data.data()), png, GfString("bench"), false, 0, 0));
        if (image->getWidth() != c_width)
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(image->getPixelHandle());
    }
    account(state);
}

void BM_PngDecode_factory(benchmark::State& state)
{
    factoryDecode(state, photos().png, true);
}

void BM_PngDecode_libpng(benchmark::State& state)
{
    const auto& set = photos().png;
    // One buffer serves every iteration, so its allocation is not part of the figure.
    Bytes pixels(size_t(c_width) * c_height * 4);
    size_t i = 0;
    for (auto _ : state) {
        const Bytes& data = set[i++ % set.size()];
        png_image image {};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_memory(&image, data.data(), data.size()))
            state.SkipWithError("begin failed");
        // Set between the two calls: the first reads the header and fills in the file's own
        // format, and the second converts to the format it finds here.
        image.format = PNG_FORMAT_BGRA;
        if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(pixels.data());
    }
    account(state);
}

void BM_JpegDecode_factory(benchmark::State& state)
{
    GfJpegDecoder::setPauses(state.range(0) != 0);
    factoryDecode(state, photos().jpeg, false);
    // The setting is static and outlasts this benchmark, so the pauses are switched on again for
    // whatever runs next.
    GfJpegDecoder::setPauses(true);
}

void BM_JpegDecode_libjpeg(benchmark::State& state)
{
    const auto& set = photos().jpeg;
    Bytes pixels(size_t(c_width) * c_height * 3);
    size_t i = 0;
    for (auto _ : state) {
        const Bytes& data = set[i++ % set.size()];
        jpeg_decompress_struct info;
        jpeg_error_mgr error;
        info.err = jpeg_std_error(&error);
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, data.data(), static_cast<unsigned long>(data.size()));
        jpeg_read_header(&info, TRUE);
        // Must come after the header is read, which sets the defaults, and before decompression
        // starts, which fixes the output format.
        info.out_color_space = JCS_RGB;
        jpeg_start_decompress(&info);
        while (info.output_scanline < info.output_height) {
            // jpeg_read_scanlines advances output_scanline, which both ends the loop and places
            // the next row.
            JSAMPROW row = &pixels[size_t(info.output_scanline) * info.output_width * 3];
            jpeg_read_scanlines(&info, &row, 1);
        }
        jpeg_finish_decompress(&info);
        jpeg_destroy_decompress(&info);
        benchmark::DoNotOptimize(pixels.data());
    }
    account(state);
}

} // namespace

BENCHMARK(BM_PngDecode_factory)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PngDecode_libpng)->Unit(benchmark::kMillisecond)->UseRealTime();
// Real time matters here: a sleeping thread uses no CPU time, so CPU figures would hide the cost
// of the pauses.
BENCHMARK(BM_JpegDecode_factory)->Arg(1)->Arg(0)->ArgName("pauses")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_JpegDecode_libjpeg)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
