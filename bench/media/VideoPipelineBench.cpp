// The cost of a shown frame: a 640x480 H.264 clip (made here with ffmpeg)
// decoded by GStreamer and drawn by the platform's video sink into its
// window of the emulated video plane ("panel": decode, the IPU task's
// conversion and the copy into the plane), against the same decode into
// fakesink ("fakesink", what gst-launch-1.0 ... ! fakesink measures). Both
// run unsynchronised, so the figure is time per frame; the clip has 60.
#include "kv/kvSysRoot.h"
#include "platform/PlatformVideoElements.h"

#include <benchmark/benchmark.h>
#include <gst/gst.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr int c_frames = 60;

struct Fixture {
    std::string root;
    std::string clip;
    bool ready = false;

    Fixture()
    {
        char pattern[] = "/tmp/zev-bench-media-XXXXXX";
        if (!::mkdtemp(pattern))
            return;
        root = pattern;
        ::setenv("P7_SYSROOT", root.c_str(), 1);
        std::filesystem::create_directories(root + "/dev");
        // The emulated screen, so that the plane beside it is drawn.
        std::ofstream(root + "/dev/fb0", std::ios::binary).put('\0');
        clip = root + "/clip.mp4";
        const std::string command
            = "ffmpeg -nostdin -loglevel error -f lavfi -i testsrc=size=640x480:rate=30 -frames:v "
            + std::to_string(c_frames) + " -c:v libx264 -pix_fmt yuv420p -y '" + clip + "'";
        gst_init(nullptr, nullptr);
        ready = std::system(command.c_str()) == 0 && registerPlatformVideoElements();
    }
    ~Fixture()
    {
        if (!root.empty())
            std::filesystem::remove_all(root);
    }
};

Fixture& fixture()
{
    static Fixture instance;
    return instance;
}

// Plays the clip once through the sink description; false on an error.
bool playOnce(const std::string& sink)
{
    const std::string description
        = "filesrc location=" + fixture().clip + " ! qtdemux ! h264parse ! avdec_h264 ! " + sink;
    GstElement* pipeline = gst_parse_launch(description.c_str(), nullptr);
    if (!pipeline)
        return false;
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(pipeline);
    GstMessage* message = gst_bus_timed_pop_filtered(
        bus, 30 * GST_SECOND, static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    const bool ok = message && GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS;
    if (message)
        gst_message_unref(message);
    gst_object_unref(bus);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return ok;
}

void run(benchmark::State& state, const std::string& sink)
{
    if (!fixture().ready) {
        state.SkipWithError("no clip or no platform elements");
        return;
    }
    for (auto _ : state)
        if (!playOnce(sink)) {
            state.SkipWithError("the clip did not play to its end");
            return;
        }
    state.SetItemsProcessed(state.iterations() * c_frames);
    state.counters["s/frame"] = benchmark::Counter(
        static_cast<double>(state.iterations() * c_frames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Panel(benchmark::State& state)
{
    run(state, "mfw_isink sync=false axis-left=80 axis-top=0 disp-width=640 disp-height=480 disp-config=true");
}

void BM_FakeSink(benchmark::State& state)
{
    run(state, "fakesink sync=false");
}

BENCHMARK(BM_Panel)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FakeSink)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
