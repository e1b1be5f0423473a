// The CPU cost of one 20 ms speech frame against the 20 ms it lasts: the
// transmit step (stereo to mono, high-pass, speexdsp's echo canceller,
// capture gain, u-law), the receive step (u-law decode and concealment of
// a frame after a loss), and the whole layer's frame on ALSA's null PCM
// (capture, playback step and encode). G.711 coding is compared with
// spandsp's, the frame steps with the frame's own duration.
#include "audio/CaptureGain.h"
#include "audio/EchoCanceller.h"
#include "audio/G711.h"
#include "audio/HighPassFilter.h"
#include "audio/LossConcealment.h"
#include "audio/MediaImageRegistry.h"
#include "audio/SpeechMedia.h"

#include <alsa/asoundlib.h>
#include <benchmark/benchmark.h>
#include <spandsp.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int c_frame = 160;

std::vector<int16_t> speechLike(int samples)
{
    std::vector<int16_t> out(static_cast<std::size_t>(samples));
    for (int i = 0; i < samples; ++i)
        out[static_cast<std::size_t>(i)] = static_cast<int16_t>(
            6000 * std::sin(2 * std::numbers::pi * i / 57.0) + 2000 * std::sin(2 * std::numbers::pi * i / 13.0));
    return out;
}

void BM_TxFrame(benchmark::State& state)
{
    const std::vector<int16_t> mono = speechLike(c_frame);
    std::vector<int16_t> stereo(c_frame * 2);
    for (int i = 0; i < c_frame; ++i)
        stereo[static_cast<std::size_t>(2 * i)] = stereo[static_cast<std::size_t>(2 * i + 1)]
            = mono[static_cast<std::size_t>(i)];
    std::vector<int16_t> far = speechLike(c_frame);
    EchoCanceller echo;
    HighPassFilter filter;
    int16_t nearIn[c_frame], filtered[c_frame], cancelled[c_frame];
    uint8_t coded[c_frame];
    for (auto _ : state) {
        for (int i = 0; i < c_frame; ++i)
            nearIn[i] = static_cast<int16_t>(
                (stereo[static_cast<std::size_t>(2 * i)] + stereo[static_cast<std::size_t>(2 * i + 1)]) / 2);
        filter.process(nearIn, filtered, c_frame);
        echo.process(filtered, far.data(), cancelled);
        CaptureGain::apply(cancelled, c_frame, 3);
        G711::ulawEncode(coded, cancelled, c_frame);
        benchmark::DoNotOptimize(coded);
    }
    state.counters["aec"] = echo.passThrough() ? 0 : 1;
}
BENCHMARK(BM_TxFrame);

void BM_RxFrame(benchmark::State& state)
{
    const std::vector<int16_t> tone = speechLike(c_frame * 4);
    std::vector<uint8_t> coded(tone.size());
    G711::ulawEncode(coded.data(), tone.data(), static_cast<int>(tone.size()));
    LossConcealment concealment;
    int16_t frame[c_frame];
    int n = 0;
    for (auto _ : state) {
        // Every fourth frame lost: the loss start's pitch search is paid.
        if (++n % 4 == 0) {
            concealment.frameErasure(frame, c_frame);
        } else {
            G711::ulawDecode(frame, coded.data() + c_frame * (n % 4), c_frame);
            concealment.goodFrame(frame, c_frame);
        }
        benchmark::DoNotOptimize(frame);
    }
}
BENCHMARK(BM_RxFrame);

// The 20 ms a frame lasts, as a figure of its own for the comparison.
void BM_FrameDuration(benchmark::State& state)
{
    for (auto _ : state)
        state.SetIterationTime(0.020);
}
BENCHMARK(BM_FrameDuration)->UseManualTime();

void BM_G711UlawEncode(benchmark::State& state)
{
    const std::vector<int16_t> in = speechLike(c_frame);
    uint8_t out[c_frame];
    for (auto _ : state) {
        G711::ulawEncode(out, in.data(), c_frame);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_G711UlawEncode);

void BM_G711UlawEncode_spandsp(benchmark::State& state)
{
    const std::vector<int16_t> in = speechLike(c_frame);
    uint8_t out[c_frame];
    for (auto _ : state) {
        for (int i = 0; i < c_frame; ++i)
            out[i] = linear_to_ulaw(in[static_cast<std::size_t>(i)]);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_G711UlawEncode_spandsp);

void BM_SpeechMediaFrame(benchmark::State& state)
{
    // ALSA reads only a configuration of our own: the default PCM is null.
    const char* tmp = std::getenv("TMPDIR");
    std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/zev-bench-speech-XXXXXX";
    if (!::mkdtemp(dir.data())) {
        state.SkipWithError("no temporary folder");
        return;
    }
    std::ofstream(dir + "/asound.conf") << "pcm.!default { type null }\n";
    ::setenv("ALSA_CONFIG_PATH", (dir + "/asound.conf").c_str(), 1);
    snd_config_update_free_global();
    // The echo canceller opens only once the call audio's image is loaded.
    MediaImageRegistry images;
    images.MM_Open(MediaImageRegistry::c_imageName);
    SpeechMedia media(images);
    if (media.encoderOpen(SpeechMedia::c_codecEncUlaw, "default") != 0
        || media.decoderOpen(SpeechMedia::c_codecDecUlaw, "default") != 0) {
        state.SkipWithError("null PCM did not open");
    } else {
        const std::vector<int16_t> tone = speechLike(c_frame);
        uint8_t payload[c_frame], out[c_frame];
        G711::ulawEncode(payload, tone.data(), c_frame);
        uint16_t sequence = 0;
        for (auto _ : state) {
            media.decoderWrite(payload, c_frame, ++sequence);
            media.encoderRead(out, c_frame);
            benchmark::DoNotOptimize(out);
        }
    }
    media.decoderClose();
    media.encoderClose();
    std::system(("rm -rf '" + dir + "'").c_str());
}
BENCHMARK(BM_SpeechMediaFrame);

} // namespace

BENCHMARK_MAIN();
