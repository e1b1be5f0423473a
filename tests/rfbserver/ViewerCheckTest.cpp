// Outside viewers on the real screen path: the drawing engine paints onto the
// emulated frame-buffer device, the web-control server serves that screen,
// and what the TigerVNC viewer (under Xvfb) shows and what vncsnapshot saves
// must be the frame-buffer content of the same moment, as tools/fbshot reads
// it. Skipped where a viewer cannot run.
#include "LoopbackPort.h"
#include "base/TimerManager.h"
#include "core/App.h"
#include "event/StringCommandDispatcher.h"
#include "graphics/GfDrawView.h"
#include "graphics/GfGraphic.h"
#include "graphics/GfPainter.h"
#include "rfbserver/SrfbPanelHost.h"
#include "rfbserver/SrfbServer.h"
#include "support/Eventually.h"
#include "support/FrameBufferFixture.h"
#include "support/GoldenImage.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <jpeglib.h>
#include <netinet/in.h>
// The single-block DES calls are the plain reference here; OpenSSL 3 marks
// them deprecated only in favour of its provider interface.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <openssl/des.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

// Child hands this to posix_spawnp, so the programs it starts inherit the environment of the test
// process.
extern char** environ;

namespace {

using namespace std::chrono_literals;
using rfbtest::freePort;

// The same size is spelled out as text in SetUp's P7_FB_SIZE and in Xvfb's -screen argument. A
// change here has to be made there too, since firstMismatch rejects a viewer screen smaller than
// the panel.
constexpr int c_Width = 320;
constexpr int c_Height = 200;
constexpr auto c_Deadline = 15s;

// Flat areas and a fine pattern, in colours that change on request.
class SceneView : public GfDrawView {
public:
    void draw(GfPainter* painter) override
    {
        // The accent is the one colour that differs between the two pages. The last two
        // coordinates of a rectangle are its far corner, so the loop below draws stripes 2 wide at
        // every 4th column.
        const GfRgb accent = second.load() ? 0xFF30C050u : 0xFFE0A020u;
        painter->fillRect(0, 0, c_Width, c_Height, 0xFF102040, 255);
        painter->fillRect(20, 20, 140, 90, accent, 255);
        painter->fillRect(120, 70, 260, 160, 0xFF20A0E0, 255);
        for (int x = 180; x < 300; x += 4)
            painter->fillRect(x, 20, x + 2, 60, 0xFFF0F0F0, 255);
    }
    // Atomic because the test body flips it without taking the paint mutex. The change shows once
    // the view is invalidated and drawn again.
    std::atomic<bool> second { false };
};

// A program of this machine run in the background, ended (and reaped) with
// the test; its output goes to a file.
class Child {
public:
    Child(const std::vector<std::string>& args, const std::string& log, int passFd = -1)
    {
        // The pointers lead into the strings of args, so they hold for the spawn call only as long
        // as args lives. The list must end with a null pointer.
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Append mode lets two children share one log, as Xvfb and the viewer do, without
        // overwriting each other's lines. Standard error then follows standard output into the
        // file.
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        if (passFd >= 0)
            posix_spawn_file_actions_adddup2(&actions, passFd, 3);
        if (posix_spawnp(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Child() { stop(); }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool started() const { return m_pid > 0; }
    // Still running (not ended by itself).
    bool running()
    {
        // A child found ended is reaped here and its pid forgotten, so a later stop() can't signal
        // a process that has been given the same number. Its exit code is lost, and wait() would
        // then return -1.
        if (m_pid > 0 && ::waitpid(m_pid, nullptr, WNOHANG) == m_pid)
            m_pid = -1;
        return m_pid > 0;
    }
    // The exit code once it ended by itself within limit, else -1 (it is killed).
    int wait(std::chrono::milliseconds limit)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (m_pid > 0) {
            int status = 0;
            // The child is polled before the time limit is looked at, so even a zero limit gets
            // one check. Death by a signal gives -1, the same as running out of time.
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            if (std::chrono::steady_clock::now() > end)
                break;
            std::this_thread::sleep_for(10ms);
        }
        stop();
        return -1;
    }
    void stop()
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGTERM);
        // The child gets about one second (100 polls, 10 ms apart) to end after SIGTERM. After
        // that SIGKILL, which can't be ignored, makes the blocking waitpid return.
        for (int i = 0; i < 100; ++i) {
            if (::waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
                m_pid = -1;
                return;
            }
            std::this_thread::sleep_for(10ms);
        }
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

private:
    // Positive while there is a child still to be reaped, otherwise -1. Each path that reaps must
    // reset it.
    pid_t m_pid = -1;
};

bool onPath(const char* program)
{
    // The name goes into a shell command unquoted, so pass plain program names.
    const std::string command = std::string("command -v ") + program + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// The viewers' password file: the password DES-encrypted with the fixed key
// of VNC password files (key bits in VNC order, hence reversed per byte).
void writePasswordFile(const std::string& path, const std::string& password)
{
    static const uint8_t fixed[8] = { 23, 82, 107, 6, 35, 78, 88, 7 };
    DES_cblock key {};
    for (int i = 0; i < 8; ++i) {
        // Mirrors the bits of one byte: bit 0 moves to bit 7, bit 1 to bit 6 and so on, so 0x01
        // becomes 0x80 and 0x06 becomes 0x60.
        uint8_t b = fixed[i];
        uint8_t r = 0;
        for (int bit = 0; bit < 8; ++bit)
            r = static_cast<uint8_t>(r | (((b >> bit) & 1) << (7 - bit)));
        key[i] = r;
    }
    DES_key_schedule schedule;
    // The unchecked call skips the parity and weak-key tests, as the mirrored bytes need not have
    // the parity DES keys formally carry.
    DES_set_key_unchecked(&key, &schedule);
    DES_cblock in {};
    // One DES block holds eight bytes: a longer password is cut, a shorter one is padded with the
    // zeros already in the block. "secret" fills six bytes and leaves two zero.
    std::memcpy(in, password.data(), std::min<size_t>(8, password.size()));
    DES_cblock out;
    DES_ecb_encrypt(&in, &out, &schedule, DES_ENCRYPT);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(out), 8);
    ::chmod(path.c_str(), 0600);
}

// Pixels lie row by row, width * height of them. The JPEG and Xvfb readers return it empty, with
// both sizes 0, when the file can't be used. at() doesn't check its arguments.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> rgb; // 0xRRGGBB
    uint32_t at(int x, int y) const { return rgb[static_cast<size_t>(y) * width + x]; }
};

Picture fromPng(const std::string& path)
{
    Picture p;
    // The alpha byte is dropped because the other two readers produce plain 24-bit values, and
    // firstMismatch compares whole numbers.
    for (GfRgb v : golden::readPng(path, &p.width, &p.height))
        p.rgb.push_back(v & 0xFFFFFF);
    return p;
}

Picture fromJpeg(const std::string& path)
{
    Picture p;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return p;
    jpeg_decompress_struct info {};
    jpeg_error_mgr error {};
    info.err = jpeg_std_error(&error);
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    if (jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK) {
        // The colour space has to be chosen after the header is read and before decompression
        // starts. The output sizes below are valid only after that start.
        info.out_color_space = JCS_RGB;
        jpeg_start_decompress(&info);
        p.width = static_cast<int>(info.output_width);
        p.height = static_cast<int>(info.output_height);
        std::vector<uint8_t> row(static_cast<size_t>(p.width) * 3);
        while (info.output_scanline < info.output_height) {
            uint8_t* rows[1] = { row.data() };
            jpeg_read_scanlines(&info, rows, 1);
            for (int x = 0; x < p.width; ++x)
                p.rgb.push_back(static_cast<uint32_t>(row[x * 3] << 16 | row[x * 3 + 1] << 8 | row[x * 3 + 2]));
        }
        jpeg_finish_decompress(&info);
    }
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    return p;
}

// Reads four bytes, most significant first: 00 00 01 40 gives 320. The caller makes sure that at +
// 3 lies inside the buffer.
uint32_t big32(const std::vector<uint8_t>& b, size_t at)
{
    return static_cast<uint32_t>(b[at] << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3]);
}

// The screen Xvfb keeps in its frame-buffer file (X window dump format,
// 32 bits a pixel).
Picture fromXvfbScreen(const std::string& path)
{
    Picture p;
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Covers the header fields read below, the last of which ends at byte 79. A short file yields
    // an empty picture, which firstMismatch counts as different, so the polling test simply reads
    // again.
    if (b.size() < 100)
        return p;
    const uint32_t headerSize = big32(b, 0);
    const uint32_t byteOrder = big32(b, 28);
    const uint32_t bitsPerPixel = big32(b, 44);
    const uint32_t bytesPerLine = big32(b, 48);
    const uint32_t colours = big32(b, 76);
    const int width = static_cast<int>(big32(b, 16));
    const int height = static_cast<int>(big32(b, 20));
    // Pixels follow the header, whose length is variable and stated in its first field, and a
    // colour table of 12 bytes an entry. With 256 colours they start 3072 bytes after the header.
    const size_t data = headerSize + static_cast<size_t>(colours) * 12;
    if (bitsPerPixel != 32 || data + static_cast<size_t>(bytesPerLine) * height > b.size())
        return p;
    p.width = width;
    p.height = height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint8_t* q = &b[data + static_cast<size_t>(y) * bytesPerLine + static_cast<size_t>(x) * 4];
            // Byte order 0 means least significant first: the bytes 40 20 10 00 give 0x102040. In
            // the other order the same pixel is stored as 00 10 20 40.
            const uint32_t v = byteOrder == 0 ? static_cast<uint32_t>(q[0] | q[1] << 8 | q[2] << 16)
                                              : static_cast<uint32_t>(q[3] | q[2] << 8 | q[1] << 16);
            p.rgb.push_back(v);
        }
    return p;
}

// Where two pictures of the panel's size differ (-1: nowhere).
int firstMismatch(const Picture& seen, const Picture& screen)
{
    // An unreadable or too small picture counts as differing at pixel 0, so an empty reference
    // can't pass as a match. A larger viewer screen is accepted, and just its top left part is
    // compared.
    if (seen.width < screen.width || seen.height < screen.height || screen.rgb.empty())
        return 0;
    for (int y = 0; y < screen.height; ++y)
        for (int x = 0; x < screen.width; ++x)
            if (seen.at(x, y) != screen.at(x, y))
                return y * screen.width + x;
    return -1;
}

// A lossy copy: the mean difference of the colour components.
double meanDifference(const Picture& a, const Picture& b)
{
    // 255 is the largest mean possible, so pictures of unequal size, or empty ones, fail whatever
    // limit the caller sets below it.
    if (a.width != b.width || a.height != b.height || a.rgb.empty())
        return 255;
    double sum = 0;
    for (size_t i = 0; i < a.rgb.size(); ++i)
        for (int shift : { 16, 8, 0 })
            sum += std::abs(
                static_cast<int>((a.rgb[i] >> shift) & 0xFF) - static_cast<int>((b.rgb[i] >> shift) & 0xFF));
    return sum / static_cast<double>(a.rgb.size() * 3);
}

// An empty password makes the tests start the viewer without a password file. The name becomes the
// suffix of the test's name.
struct CheckRow {
    const char* name;
    const char* password;
};

class ViewerCheck : public fbtest::FrameBufferFixture, public testing::WithParamInterface<CheckRow> {
protected:
    void SetUp() override
    {
        FrameBufferFixture::SetUp();
        ::setenv("P7_FB_SIZE", "320x200", 1);
        App::m_pInstance = &m_app;
        m_graphic->init();
        // A fatal failure in SetUp keeps the test body from running, while TearDown still does.
        ASSERT_NE(m_phal.m_frameBuffer, nullptr);
        m_graphic->setPageView(&m_view);
        ASSERT_TRUE(settled());
        m_timers.startThreads();
    }
    void TearDown() override
    {
        // The server goes first, while the App pointer and the base fixture's set-up are still in
        // place.
        m_server.reset();
        App::m_pInstance = nullptr;
        FrameBufferFixture::TearDown();
    }
    bool settled()
    {
        IMXC2dFrameBuffer& fb = *m_phal.m_frameBuffer;
        // Settled means two things: nothing is left to paint (or updates are off), and the frame
        // buffer has no pass pending. The two mutexes are taken one after the other, never
        // together, and a failed take just means another try.
        return eventually([&] {
            m_graphic->takePaintMutex(__FILE__, __LINE__, __func__);
            const bool empty = m_graphic->getInvalidCount() == 0 || !m_graphic->isUpdateEnabled();
            m_graphic->givePaintMutex();
            if (!empty || fb.takeFrameBufferMutex(-1) != 0)
                return false;
            const bool flipped = !fb.isPassPending();
            fb.giveFrameBufferMutex(false);
            return flipped;
        });
    }
    void serve(const char* password)
    {
        SrfbSettings settings;
        settings.webPort = m_port;
        settings.webPassword = password;
        settings.webName = "Panel";
        m_server = std::make_unique<SrfbServer>(&m_host, m_timers);
        m_server->init(settings);
        if (*password != 0)
            writePasswordFile(passwordFile(), password);
    }
    std::string passwordFile() const { return sysroot.path("/tmp/vncpasswd"); }
    // In the viewers' address syntax a double colon is followed by a port number, whereas a single
    // colon would be followed by a display number.
    std::string target() const { return "127.0.0.1::" + std::to_string(m_port); }
    // The page on display, as tools/fbshot saves it.
    Picture screen(const char* name)
    {
        const std::string out = sysroot.path(std::string("/tmp/") + name);
        const std::string command = std::string(ZEV_BIN_DIR) + "/fbshot '" + out + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return fromPng(out);
    }

    // Order matters: m_host is built from m_app, and m_server uses both m_host and m_timers, so it
    // stands last and is destroyed before them.
    App m_app;
    GfGraphic* m_graphic = GfGraphic::getInstance();
    SceneView m_view;
    TimerManager m_timers;
    SrfbPanelHost m_host { *GfGraphic::getInstance(), m_app, m_app.setupRef(),
        *StringCommandDispatcher::getInstance() };
    uint16_t m_port = freePort();
    std::unique_ptr<SrfbServer> m_server;
};

TEST_P(ViewerCheck, TigerVncShowsTheFrameBuffer)
{
    if (!onPath("Xvfb") || !onPath("xtigervncviewer"))
        GTEST_SKIP() << "Xvfb or the TigerVNC viewer is not installed";
    serve(GetParam().password);
    const std::string log = sysroot.path("/tmp/viewer.log");
    const std::string fbdir = sysroot.path("/tmp");
    int display[2];
    ASSERT_EQ(::pipe(display), 0);
    // Xvfb picks a free display itself and writes its number to descriptor 3, which Child makes
    // from the pipe's write end. The test closes its own copy next, so that the read below sees
    // the end of the pipe if Xvfb dies.
    Child xvfb(
        { "Xvfb", "-displayfd", "3", "-screen", "0", "320x200x24", "-fbdir", fbdir, "-nolisten", "tcp", "-noreset" },
        log, display[1]);
    ::close(display[1]);
    std::string number;
    pollfd ready { display[0], POLLIN, 0 };
    char c;
    // The 5 s limit applies to each character, not to the whole number. The newline ends it.
    while (::poll(&ready, 1, 5000) > 0 && ::read(display[0], &c, 1) == 1 && c != '\n')
        number += c;
    ::close(display[0]);
    if (!xvfb.started() || number.empty())
        GTEST_SKIP() << "Xvfb does not start here";

    // Automatic selection is off so that the viewer keeps to full colour and ZRLE, which the exact
    // comparison needs. With alerts and reconnecting off, a failed connection ends the viewer
    // instead of leaving a dialog open.
    std::vector<std::string> args { "xtigervncviewer", "-display", ":" + number, "-FullScreen=1", "-AutoSelect=0",
        "-FullColor=1", "-PreferredEncoding=ZRLE", "-Shared=1", "-DotWhenNoCursor=0", "-AlertOnFatalError=0",
        "-ReconnectOnError=0" };
    if (*GetParam().password != 0)
        args.push_back("-PasswordFile=" + passwordFile());
    args.push_back(target());
    Child viewer(args, log);
    ASSERT_TRUE(viewer.started());

    const std::string xscreen = fbdir + "/Xvfb_screen0";
    auto showsTheScreen = [&](const Picture& fb) {
        int mismatch = 0;
        eventually(
            [&] {
                mismatch = firstMismatch(fromXvfbScreen(xscreen), fb);
                // Polling also stops when the viewer has ended, so a crash is reported at once and
                // not after the full deadline. The mismatch then stays at 0 or above.
                return mismatch < 0 || !viewer.running();
            },
            c_Deadline, 20ms);
        return mismatch;
    };
    ASSERT_EQ(showsTheScreen(screen("first.png")), -1) << "viewer log: " << log;

    // A new page reaches the viewer as it reaches the frame buffer.
    m_view.second = true;
    // The flag is set before the invalidation so that the repaint picks up the new accent. Waiting
    // for settled() keeps the reference shot from catching the old page.
    m_graphic->SetAllInvalid();
    ASSERT_TRUE(settled());
    EXPECT_EQ(showsTheScreen(screen("second.png")), -1) << "viewer log: " << log;
    // One connection must have carried both pages.
    EXPECT_EQ(m_server->connectCount(), 1);
}

TEST_P(ViewerCheck, VncSnapshotSavesTheFrameBuffer)
{
    if (!onPath("vncsnapshot"))
        GTEST_SKIP() << "vncsnapshot is not installed";
    serve(GetParam().password);
    const std::string out = sysroot.path("/tmp/snapshot.jpg");
    // JPEG is turned off for the transfer, so the loss comparing has to tolerate comes from the
    // saved file alone, written at quality 100.
    std::vector<std::string> args { "vncsnapshot", "-quiet", "-nojpeg", "-nocursor", "-quality", "100", "-encodings",
        "hextile raw" };
    if (*GetParam().password != 0) {
        args.push_back("-passwd");
        args.push_back(passwordFile());
    }
    args.push_back(target());
    args.push_back(out);
    Child snapshot(args, sysroot.path("/tmp/snapshot.log"));
    ASSERT_TRUE(snapshot.started());
    // -1 here means the program was still running at the deadline and was stopped, or that a
    // signal ended it.
    ASSERT_EQ(snapshot.wait(c_Deadline), 0);

    const Picture fb = screen("snapshot.png");
    const Picture saved = fromJpeg(out);
    ASSERT_EQ(saved.width, c_Width);
    ASSERT_EQ(saved.height, c_Height);
    // The snapshot is a JPEG: close everywhere, and exact enough inside the
    // flat areas to tell every colour apart.
    EXPECT_LT(meanDifference(saved, fb), 3.0);
    // The points lie well away from edges, where JPEG blurs colours: background, accent, the blue
    // area, and background again below the accent.
    for (auto [x, y] : { std::pair { 10, 10 }, { 60, 40 }, { 200, 130 }, { 80, 150 } })
        for (int shift : { 16, 8, 0 })
            EXPECT_NEAR((saved.at(x, y) >> shift) & 0xFF, (fb.at(x, y) >> shift) & 0xFF, 6) << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(Rows, ViewerCheck,
    testing::Values(CheckRow { "NoPassword", "" }, CheckRow { "Password", "secret" }),
    [](const testing::TestParamInfo<CheckRow>& row) { return std::string(row.param.name); });

} // namespace
