// A full screen handed to the glass: copyToScreen of the whole drawing
// buffer and the vsync pass that flips it, on the emulated frame-buffer
// device at 800x480 and 1920x1080 ("zev"), beside pixman making the same
// three copies of the frame on the CPU ("pixman"): drawing buffer to
// composition buffer, composition buffer to the next page and to the page
// left, and beside plain memcpy making the same three copies ("memcpy").
// With ZEV_STEP_TRACE naming a file, the pass writes its time marks there
// (kv/kvStepTrace.h): the caller's copy, the wake, the page copy, the pan.
#include "graphics/GfPainter.h"
#include "imx/IMXC2dFrameBuffer.h"
#include "kv/kvStepTrace.h"
#include "kv/kvSysRoot.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

extern char** environ;

namespace {

std::string s_root;

void removeRoot()
{
    std::error_code ignored;
    std::filesystem::remove_all(s_root, ignored);
}

// An end that runs no exit handler (a signal, a kill from outside) would
// leave the folder behind: a shell of its own session waits for the end of
// a pipe that only this process holds, which comes however it ends, and
// then removes the folder.
void removeWhenGone(const std::string& folder)
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[0], STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    std::string shell = "/bin/sh";
    std::string option = "-c";
    std::string script = "cat >/dev/null; rm -rf -- \"$0\"";
    std::string path = folder;
    char* argv[] = { shell.data(), option.data(), script.data(), path.data(), nullptr };
    pid_t pid = -1;
    if (::posix_spawn(&pid, argv[0], &actions, &attributes, argv, environ) != 0)
        ::close(ends[1]);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[0]);
}

// The device file lives under the system root tools/test provides, or for a
// full run under a folder of our own in TMPDIR. Device memory is RAM: on a
// disk-backed TMPDIR the page cache's write-back is measured too, so point
// TMPDIR at a RAM file system for figures that compare.
std::string prepareDevice(int width, int height)
{
    if (!kvSysRootActive() && s_root.empty()) {
        std::string dir = std::filesystem::temp_directory_path() / "zev-bench-graphics-XXXXXX";
        if (::mkdtemp(dir.data()) == nullptr)
            std::abort();
        s_root = dir;
        std::atexit(removeRoot);
        removeWhenGone(s_root);
        ::setenv("P7_SYSROOT", s_root.c_str(), 1);
    }
    const std::string device = kvSysPath("/dev/fb0");
    std::filesystem::create_directories(std::filesystem::path(device).parent_path());
    std::filesystem::remove(device + ".var");
    std::ofstream(device, std::ios::trunc).flush();
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    ::setenv("P7_FB_SIZE", size.c_str(), 1);
    return device;
}

// False when the vsync pass has made no flip for c_flipWaitSeconds: a flip
// lost is then a reported error rather than a run that never ends.
constexpr int c_flipWaitSeconds = 20;

bool waitFlips(const IMXC2dFrameBuffer& fb, unsigned count)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(c_flipWaitSeconds);
    while (fb.getFlipCount() < count) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

void CopyToScreen_zev(benchmark::State& state)
{
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    prepareDevice(width, height);
    kvStepTraceStart();
    IMXC2dFrameBuffer fb;
    if (!fb.isActive()) {
        state.SkipWithError("no emulated frame buffer");
        return;
    }
    GfBuffer* drawing = fb.getBuffer();
    GfPainter* painter = fb.getPainter();
    painter->setClip({ 0, 0, width - 1, height - 1 });
    painter->fillRect(0, 0, width, height, 0xFF336699, 255);
    const GfRect screen { 0, 0, width - 1, height - 1 };
    unsigned flips = fb.getFlipCount();
    for (auto _ : state) {
        fb.copyToScreen(screen, drawing);
        if (!waitFlips(fb, ++flips)) {
            state.SkipWithError("the vsync pass made no flip");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * width * height);
}

void CopyToScreen_pixman(benchmark::State& state)
{
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    std::vector<std::vector<uint32_t>> frames(
        4, std::vector<uint32_t>(static_cast<size_t>(width) * height, 0xFF336699));
    std::vector<pixman_image_t*> images;
    for (auto& frame : frames)
        images.push_back(pixman_image_create_bits(PIXMAN_a8r8g8b8, width, height, frame.data(), width * 4));
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_SRC, images[0], nullptr, images[1], 0, 0, 0, 0, 0, 0, width, height);
        pixman_image_composite32(PIXMAN_OP_SRC, images[1], nullptr, images[2], 0, 0, 0, 0, 0, 0, width, height);
        pixman_image_composite32(PIXMAN_OP_SRC, images[1], nullptr, images[3], 0, 0, 0, 0, 0, 0, width, height);
        benchmark::ClobberMemory();
    }
    for (pixman_image_t* image : images)
        pixman_image_unref(image);
    state.SetItemsProcessed(state.iterations() * width * height);
}

void CopyToScreen_memcpy(benchmark::State& state)
{
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const size_t bytes = static_cast<size_t>(width) * height * 4;
    std::vector<std::vector<uint32_t>> frames(
        4, std::vector<uint32_t>(static_cast<size_t>(width) * height, 0xFF336699));
    for (auto _ : state) {
        std::memcpy(frames[1].data(), frames[0].data(), bytes);
        std::memcpy(frames[2].data(), frames[1].data(), bytes);
        std::memcpy(frames[3].data(), frames[1].data(), bytes);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * width * height);
}

} // namespace

BENCHMARK(CopyToScreen_zev)->Args({ 800, 480 })->Args({ 1920, 1080 })->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(CopyToScreen_pixman)->Args({ 800, 480 })->Args({ 1920, 1080 })->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(CopyToScreen_memcpy)->Args({ 800, 480 })->Args({ 1920, 1080 })->Unit(benchmark::kMicrosecond)->UseRealTime();

BENCHMARK_MAIN();
