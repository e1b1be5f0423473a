// Cutting motion-JPEG frames: the frame walker over a stream of 640x480 and
// 1280x720 pictures in memory, with the parts' lengths known (the end marker
// checked and the markers walked over the bytes read) and without them
// (read marker by marker, the scan byte by byte), beside libjpeg-turbo
// decoding the same pictures, the floor a panel pays for every frame anyway.
// Throughput is in stream bytes per second of real time.
#include "internet/JfifFrame.h"

#include <benchmark/benchmark.h>
#include <jpeglib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// A picture with gradients and grain, as a camera's would be.
Bytes encode(int width, int height)
{
    Bytes rgb(static_cast<size_t>(width) * height * 3);
    // A fixed seed: the same size gives the same picture each time, so the walker and the decoder
    // work on equal input.
    uint32_t state = 0x9E3779B9u;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
            p[0] = static_cast<uint8_t>(x * 255 / width + (state >> 28));
            p[1] = static_cast<uint8_t>(y * 255 / height + ((state >> 24) & 15));
            p[2] = static_cast<uint8_t>((x + y) & 255);
        }
    jpeg_compress_struct cinfo {};
    jpeg_error_mgr jerr {};
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // With a null buffer and size 0, libjpeg allocates the output itself and enlarges it as
    // needed; the caller has to free it.
    jpeg_mem_dest(&cinfo, &out, &size);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // Needs in_color_space to be set already, and overwrites the other parameters, so the quality
    // comes after it.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 80, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    // jpeg_write_scanlines advances next_scanline, which ends the loop.
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = &rgb[static_cast<size_t>(cinfo.next_scanline) * width * 3];
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    // Copied only after jpeg_finish_compress, when out and size hold their final values.
    Bytes jpeg(out, out + size);
    jpeg_destroy_compress(&cinfo);
    std::free(out);
    return jpeg;
}

// A source over bytes in memory. It keeps a reference, so the vector must outlive it and stay
// unchanged while it is read. Both read calls share take(), which falls short of the request only
// at the end of the data.
class MemorySource : public JfifFrame::Source {
public:
    explicit MemorySource(const Bytes& bytes)
        : m_bytes(bytes)
    {
    }
    int read(uint8_t* buffer, int n) override { return take(buffer, n); }
    int readBytesToBuffer(uint8_t* buffer, int n) override { return take(buffer, n); }
    bool failed() const override { return false; }
    void rewind() { m_pos = 0; }

private:
    int take(uint8_t* buffer, int n)
    {
        // With 10 bytes left, a request for 16 gives 10 and the next one 0.
        const size_t count = std::min(static_cast<size_t>(n), m_bytes.size() - m_pos);
        std::copy_n(m_bytes.begin() + static_cast<std::ptrdiff_t>(m_pos), count, buffer);
        m_pos += count;
        return static_cast<int>(count);
    }
    const Bytes& m_bytes;
    size_t m_pos = 0;
};

void BM_JfifFrameWalk(benchmark::State& state)
{
    const Bytes picture = encode(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const bool known = state.range(2) != 0;
    Bytes stream = picture;
    // The line end after the picture makes the stream two bytes longer than the frame. A walker
    // told 50002 bytes must still find the picture's end at 50000, which the check in the loop
    // demands.
    stream.push_back('\r');
    stream.push_back('\n');
    MemorySource source(stream);
    JfifFrame walker;
    // Kept outside the loop, like the walker, so that its memory can be used again from frame to
    // frame.
    Bytes chunk;
    for (auto _ : state) {
        source.rewind();
        // The third benchmark argument is only a switch: 1 passes the stream's length, 0 passes
        // zero for a length not known.
        const int32_t length = walker.decode(source, chunk, known ? static_cast<int32_t>(stream.size()) : 0, 1 << 24);
        if (!walker.isComplete() || length != static_cast<int32_t>(picture.size()))
            state.SkipWithError("frame not cut at its end");
        benchmark::DoNotOptimize(chunk.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(stream.size()));
}

void BM_LibjpegDecode(benchmark::State& state)
{
    const Bytes picture = encode(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    // One row of three bytes a pixel, 1920 bytes at a width of 640, overwritten by each row
    // decoded.
    Bytes row(static_cast<size_t>(state.range(0)) * 3);
    for (auto _ : state) {
        // Set up and destroyed in each iteration, so the figure holds the whole cost of a separate
        // picture.
        jpeg_decompress_struct cinfo {};
        jpeg_error_mgr jerr {};
        cinfo.err = jpeg_std_error(&jerr);
        jpeg_create_decompress(&cinfo);
        jpeg_mem_src(&cinfo, picture.data(), picture.size());
        jpeg_read_header(&cinfo, TRUE);
        jpeg_start_decompress(&cinfo);
        // Every row has to be read, or jpeg_finish_decompress would report an error.
        while (cinfo.output_scanline < cinfo.output_height) {
            JSAMPROW out = row.data();
            jpeg_read_scanlines(&cinfo, &out, 1);
        }
        jpeg_finish_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
        benchmark::DoNotOptimize(row.data());
    }
    // The two bytes stand for the line end in the walker's stream, so both throughputs count the
    // same bytes for a picture.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(picture.size() + 2));
}

BENCHMARK(BM_JfifFrameWalk)
    ->ArgNames({ "w", "h", "length" })
    ->Args({ 640, 480, 0 })
    ->Args({ 640, 480, 1 })
    ->Args({ 1280, 720, 0 })
    ->Args({ 1280, 720, 1 })
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK(BM_LibjpegDecode)
    ->ArgNames({ "w", "h" })
    ->Args({ 640, 480 })
    ->Args({ 1280, 720 })
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
