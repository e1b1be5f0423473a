// Encode rates of the web-control encoders against libvncserver's, on one
// panel-like screen (flat panels, gradients, text-like detail) at 800 x 480.
// Both sides convert nothing in the loop (the screen is already in the
// client's format) and write every byte into a socket pair drained by a
// thread (ours through the connection's socket writer), so the figures
// compare encoding plus sending.
#include "rfbserver/EncodeHextile.h"
#include "rfbserver/EncodeRaw.h"
#include "rfbserver/EncodeZrle.h"
#include "rfbserver/SrfbPixelConvert.h"
#include "rfbserver/SrfbTcp.h"

#include <benchmark/benchmark.h>
#include <rfb/rfb.h>

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr int c_Width = 800;
constexpr int c_Height = 480;
enum Encoder : int { Raw = 0, Hextile = 1, Zrle = 2 };

std::vector<uint32_t> panelScreen()
{
    std::vector<uint32_t> argb(static_cast<size_t>(c_Width) * c_Height);
    uint32_t seed = 12345;
    for (int y = 0; y < c_Height; ++y)
        for (int x = 0; x < c_Width; ++x) {
            uint32_t v = 0xFF203040u;
            if (y < 60)
                v = 0xFF000000u | static_cast<uint32_t>(x * 255 / c_Width) << 16 | 0x4080u;
            else if ((x / 160 + y / 140) % 2 == 0 && x % 160 > 10 && y % 140 > 70)
                v = 0xFFE0E0E0u;
            else if (x % 160 > 20 && x % 160 < 140 && y % 140 > 20 && y % 140 < 50) {
                seed = seed * 1103515245u + 12345u;
                v = (seed >> 16) % 3 == 0 ? 0xFFFFFFFFu : 0xFF304050u; // text-like strokes
            }
            argb[static_cast<size_t>(y) * c_Width + x] = v;
        }
    return argb;
}

rfbColorMode modeFor(int bits)
{
    return bits == 32 ? rfbColorModeFromFormat(32, 24, 0, 1, 255, 255, 255, 16, 8, 0)
                      : rfbColorModeFromFormat(16, 16, 0, 1, 31, 63, 31, 11, 5, 0);
}

// A socket pair whose far end a thread reads to the end, counting the bytes.
class Drain {
public:
    Drain()
    {
        socketpair(AF_UNIX, SOCK_STREAM, 0, m_fds);
        int size = 1 << 20;
        setsockopt(m_fds[0], SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
        m_reader = std::thread([this] {
            char buf[65536];
            ssize_t n;
            while ((n = ::read(m_fds[1], buf, sizeof buf)) > 0)
                m_read += static_cast<uint64_t>(n);
        });
    }
    ~Drain() { finish(); }
    int fd() const { return m_fds[0]; }
    // libvncserver closes the descriptor it was given.
    void handedOver() { m_handed = true; }
    // Closes the near end (unless handed over and closed already) and gives
    // every byte that came through.
    uint64_t finish()
    {
        if (m_reader.joinable()) {
            if (!m_handed) {
                ::shutdown(m_fds[0], SHUT_WR);
                ::close(m_fds[0]);
            }
            m_reader.join();
            ::close(m_fds[1]);
        }
        return m_read;
    }

private:
    int m_fds[2];
    std::thread m_reader;
    bool m_handed = false;
    uint64_t m_read = 0;
};

class Converted : public SrfbPixelSource {
public:
    Converted(const std::vector<uint32_t>& argb, const rfbColorMode& mode)
        : m_bytes(rfbBytesPerPixel(mode.bitsPerPixel))
        , m_data(argb.size() * m_bytes)
    {
        srfbConvertRect([&](int y) { return &argb[static_cast<size_t>(y) * c_Width]; },
            GfRect { 0, 0, c_Width - 1, c_Height - 1 }, mode, m_data.data(), c_Width * m_bytes);
    }
    SrfbPixels pixels() const override
    {
        return { m_data.data(), static_cast<uint32_t>(c_Width * m_bytes), m_bytes, c_Width, c_Height };
    }

private:
    uint32_t m_bytes;
    std::vector<uint8_t> m_data;
};

void Encode_zev(benchmark::State& state, int encoder, int bits)
{
    const rfbColorMode mode = modeFor(bits);
    const std::vector<uint32_t> argb = panelScreen();
    Converted source(argb, mode);
    Drain drain;
    // The connection's own socket writer, without its receive thread.
    SrfbTcp sink(drain.fd(), nullptr, {}, {});
    drain.handedOver();
    EncodeRaw raw(&sink, &source);
    EncodeHextile hextile(&sink, &source);
    EncodeZrle zrle(&sink, &source);
    raw.setColorMode(&mode);
    hextile.setColorMode(&mode);
    zrle.setColorMode(&mode);
    const GfRect screen { 0, 0, c_Width - 1, c_Height - 1 };
    for (auto _ : state) {
        // Each update bracketed as the protocol sends it.
        sink.beginUpdate();
        switch (encoder) {
        case Raw:
            raw.encode(screen);
            break;
        case Hextile:
            hextile.encode(screen);
            break;
        default:
            zrle.encode(screen);
            break;
        }
        sink.endUpdate();
    }
    sink.stopRx(); // shuts the socket down: the drain reads to its end
    state.SetItemsProcessed(state.iterations() * c_Width * c_Height);
    state.counters["bytes_per_frame"]
        = benchmark::Counter(static_cast<double>(drain.finish()) / static_cast<double>(state.iterations()));
}

void quiet(const char*, ...) { }

void Encode_libvncserver(benchmark::State& state, int encoder, int bits)
{
    rfbLog = quiet;
    rfbErr = quiet;
    std::vector<uint32_t> argb = panelScreen();
    int argc = 0;
    rfbScreenInfoPtr screen = rfbGetScreen(&argc, nullptr, c_Width, c_Height, 8, 3, 4);
    // The server format 0x00RRGGBB in this machine's order, as the panel's.
    screen->serverFormat.redShift = 16;
    screen->serverFormat.greenShift = 8;
    screen->serverFormat.blueShift = 0;
    screen->frameBuffer = reinterpret_cast<char*>(argb.data());
    Drain drain;
    rfbClientPtr client = rfbNewClient(screen, drain.fd());
    drain.handedOver();
    client->format = screen->serverFormat;
    if (bits == 16) {
        client->format.bitsPerPixel = 16;
        client->format.depth = 16;
        client->format.redMax = 31;
        client->format.greenMax = 63;
        client->format.blueMax = 31;
        client->format.redShift = 11;
        client->format.greenShift = 5;
        client->format.blueShift = 0;
    }
    rfbSetTranslateFunction(client);
    for (auto _ : state) {
        switch (encoder) {
        case Raw:
            rfbSendRectEncodingRaw(client, 0, 0, c_Width, c_Height);
            break;
        case Hextile:
            rfbSendRectEncodingHextile(client, 0, 0, c_Width, c_Height);
            break;
        default:
            rfbSendRectEncodingZRLE(client, 0, 0, c_Width, c_Height);
            break;
        }
        rfbSendUpdateBuf(client);
    }
    rfbClientConnectionGone(client);
    // Less the protocol version the new client was greeted with.
    const uint64_t sent = drain.finish() - sz_rfbProtocolVersionMsg;
    state.SetItemsProcessed(state.iterations() * c_Width * c_Height);
    state.counters["bytes_per_frame"]
        = benchmark::Counter(static_cast<double>(sent) / static_cast<double>(state.iterations()));
    screen->frameBuffer = nullptr;
    rfbScreenCleanup(screen);
}

} // namespace

// Named after the encoding and the client's pixel size ("Encode_zev/Raw/32bit").
int main(int argc, char** argv)
{
    const char* names[] = { "Raw", "Hextile", "ZRLE" };
    const std::pair<const char*, void (*)(benchmark::State&, int, int)> sides[]
        = { { "Encode_zev/", Encode_zev }, { "Encode_libvncserver/", Encode_libvncserver } };
    for (const auto& [prefix, run] : sides)
        for (int encoder : { Raw, Hextile, Zrle })
            for (int bits : { 32, 16 })
                benchmark::RegisterBenchmark(
                    (std::string(prefix) + names[encoder] + "/" + std::to_string(bits) + "bit").c_str(), run, encoder,
                    bits)
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
