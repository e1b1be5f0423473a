// The cost of a second of MP3 playback: the MP3 player decoding into ALSA's
// null PCM against mpg123 decoding the same file in its test mode (no
// output). The file is 10 s of 44.1 kHz stereo made with sox and lame in a
// temporary folder; ALSA reads only the folder's own configuration.
#include "audio/MP3File.h"
#include "core/SoundManagerInterface.h"

#include <alsa/asoundlib.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// Length of the generated tone, and also the factor that turns iterations into seconds of audio in
// both benchmarks' counters.
constexpr double c_seconds = 10.0;

std::string& folder()
{
    static std::string dir;
    return dir;
}

// Runs at exit. The static string in folder() is built before this handler is registered, so it is
// destroyed only after the handler has used it.
void removeFolder()
{
    if (!folder().empty())
        std::system(("rm -rf '" + folder() + "'").c_str());
}

class NullPcmSound : public SoundManagerInterface {
public:
    // Must match the PCM name that mp3File() writes into asound.conf.
    GfString getPlaybackDevice(SoundManagerDeviceType) override { return "zevnull"; }
};

const std::string& mp3File()
{
    // The lambda runs on the first call only, so both benchmarks share one file. A failure is kept
    // too, as an empty path.
    static const std::string file = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/zev-bench-audio-XXXXXX";
        if (!::mkdtemp(dir.data()))
            return std::string();
        folder() = dir;
        std::atexit(removeFolder);
        std::ofstream(dir + "/asound.conf") << "pcm.zevnull { type null }\n";
        ::setenv("ALSA_CONFIG_PATH", (dir + "/asound.conf").c_str(), 1);
        // Drops the configuration ALSA may have cached, so that the next open reads the path set
        // above.
        snd_config_update_free_global();
        const std::string wav = dir + "/tone.wav";
        const std::string mp3 = dir + "/tone.mp3";
        const std::string make = "sox -n -r 44100 -c 2 -b 16 '" + wav + "' synth " + std::to_string(c_seconds)
            + " sine 440 sine 550 vol 0.5 >/dev/null 2>&1 && lame --quiet '" + wav + "' '" + mp3 + "'";
        if (std::system(make.c_str()) != 0)
            return std::string();
        return mp3;
    }();
    return file;
}

void BM_Mp3FilePlay(benchmark::State& state)
{
    const std::string& file = mp3File();
    if (file.empty()) {
        state.SkipWithError("no test file (sox, lame)");
        return;
    }
    NullPcmSound output;
    for (auto _ : state) {
        // Built anew for each iteration, so the player's set-up and tear-down are part of the
        // measured time.
        MP3File player(file.c_str(), output);
        if (!player.play(0))
            state.SkipWithError("play failed");
    }
    // The inverted rate gives seconds of run time per second of audio: 10 iterations in 2 s are
    // 100 s of audio, a rate of 50, shown as 0.02.
    state.counters["audio_s"] = benchmark::Counter(
        c_seconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Mp3FilePlay)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Mpg123Decode(benchmark::State& state)
{
    const std::string& file = mp3File();
    if (file.empty()) {
        state.SkipWithError("no test file (sox, lame)");
        return;
    }
    const std::string command = "mpg123 -q -t '" + file + "'";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("mpg123 failed");
    }
    state.counters["audio_s"] = benchmark::Counter(
        c_seconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// Wall time is needed here because mpg123 works in a child process, whose CPU time the benchmark's
// own thread clock does not include.
BENCHMARK(BM_Mpg123Decode)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
