// Decode time per full update (800 x 480) of the remote-desktop client's
// decoders against libvncclient's, for Raw, CopyRect, RRE, CoRRE, Hextile and
// ZRLE at 32 and 16 bits a pixel. libvncserver encodes each update once in
// the client's pixel format (big-endian, as the client asks); in every
// iteration a thread writes those bytes into a socket pair and the decoding
// side reads them from it: ours through the transport's byte reader,
// libvncclient through its own. Each iteration starts
// from a fresh decoder (so the ZRLE inflate stream starts anew, as the
// recorded one did); the set-up is outside the timing.
#include "rfbclient/RfbBuffer.h"
#include "rfbclient/RfbProto.h"
#include "rfbclient/RfbSocketReader.h"
#include "rfbclient/RfbStream.h"

#include <benchmark/benchmark.h>
#include <rfb/rfb.h>
#include <rfb/rfbclient.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int c_Width = 800;
constexpr int c_Height = 480;
enum Encoding : int { Raw = 0, CopyRect = 1, Rre = 2, Corre = 4, Hextile = 5, Zrle = 16 };

std::vector<uint32_t> panelScreen()
{
    std::vector<uint32_t> rgb(size_t(c_Width) * c_Height);
    uint32_t seed = 12345;
    for (int y = 0; y < c_Height; ++y)
        for (int x = 0; x < c_Width; ++x) {
            uint32_t v = 0x203040u;
            if (y < 60)
                v = uint32_t(x * 255 / c_Width) << 16 | 0x4080u;
            else if ((x / 160 + y / 140) % 2 == 0 && x % 160 > 10 && y % 140 > 70)
                v = 0xE0E0E0u;
            else if (x % 160 > 20 && x % 160 < 140 && y % 140 > 20 && y % 140 < 50) {
                seed = seed * 1103515245u + 12345u;
                v = (seed >> 16) % 3 == 0 ? 0xFFFFFFu : 0x304050u; // text-like strokes
            }
            rgb[size_t(y) * c_Width + x] = v;
        }
    return rgb;
}

rfbPixelFormat clientFormat(int bits)
{
    rfbPixelFormat f {};
    f.bitsPerPixel = uint8_t(bits);
    f.depth = bits == 32 ? 24 : 16;
    f.bigEndian = 1;
    f.trueColour = 1;
    f.redMax = bits == 32 ? 255 : 31;
    f.greenMax = bits == 32 ? 255 : 63;
    f.blueMax = bits == 32 ? 255 : 31;
    f.redShift = bits == 32 ? 16 : 11;
    f.greenShift = bits == 32 ? 8 : 5;
    f.blueShift = 0;
    return f;
}

void quiet(const char*, ...) { }

// libvncclient reports a rectangle it gives up on ("ZRLE decoding failed")
// in its log and still returns success: its log is watched, so that a
// partial decode is not timed as a whole one.
bool s_clientFailed = false;

void watchClient(const char* format, ...)
{
    if (std::strstr(format, "failed") != nullptr)
        s_clientFailed = true;
}

// Everything a socket's far end receives, read by a thread.
class Recorder {
public:
    Recorder()
    {
        ::socketpair(AF_UNIX, SOCK_STREAM, 0, m_fds);
        m_reader = std::thread([this] {
            char buf[65536];
            ssize_t n;
            while ((n = ::read(m_fds[1], buf, sizeof buf)) > 0)
                m_bytes.insert(m_bytes.end(), buf, buf + n);
        });
    }
    int fd() const { return m_fds[0]; }
    // libvncserver closes the descriptor it was handed.
    std::vector<uint8_t> finish()
    {
        m_reader.join();
        ::close(m_fds[1]);
        return m_bytes;
    }

private:
    int m_fds[2];
    std::thread m_reader;
    std::vector<uint8_t> m_bytes;
};

void put16(std::vector<uint8_t>& b, int v)
{
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
}

// One FramebufferUpdate of the whole screen, as libvncserver encodes it.
std::vector<uint8_t> recordUpdate(int encoding, int bits)
{
    std::vector<uint8_t> message { 0, 0 };
    if (encoding == CopyRect) {
        put16(message, 1);
        for (int v : { 1, 1, c_Width - 1, c_Height - 1, 0, 1, 0, 0 })
            put16(message, v);
        return message;
    }
    rfbLog = quiet;
    rfbErr = quiet;
    std::vector<uint32_t> rgb = panelScreen();
    int argc = 0;
    rfbScreenInfoPtr screen = rfbGetScreen(&argc, nullptr, c_Width, c_Height, 8, 3, 4);
    screen->serverFormat.redShift = 16;
    screen->serverFormat.greenShift = 8;
    screen->serverFormat.blueShift = 0;
    screen->frameBuffer = reinterpret_cast<char*>(rgb.data());
    Recorder recorder;
    rfbClientPtr client = rfbNewClient(screen, recorder.fd());
    client->format = clientFormat(bits);
    // The ZRLE encoder names the rectangle after the client's choice.
    client->preferredEncoding = encoding;
    rfbSetTranslateFunction(client);
    // libvncserver splits CoRRE into blocks of its client's largest CoRRE
    // size: one call per block, one rectangle each.
    int rects = 0;
    if (encoding == Corre) {
        const int side = client->correMaxWidth;
        for (int y = 0; y < c_Height; y += side)
            for (int x = 0; x < c_Width; x += side, ++rects)
                rfbSendRectEncodingCoRRE(client, x, y, std::min(side, c_Width - x), std::min(side, c_Height - y));
    } else {
        rects = 1;
        switch (encoding) {
        case Raw:
            rfbSendRectEncodingRaw(client, 0, 0, c_Width, c_Height);
            break;
        case Rre:
            rfbSendRectEncodingRRE(client, 0, 0, c_Width, c_Height);
            break;
        case Hextile:
            rfbSendRectEncodingHextile(client, 0, 0, c_Width, c_Height);
            break;
        default:
            rfbSendRectEncodingZRLE(client, 0, 0, c_Width, c_Height);
            break;
        }
    }
    rfbSendUpdateBuf(client);
    rfbClientConnectionGone(client);
    std::vector<uint8_t> bytes = recorder.finish();
    screen->frameBuffer = nullptr;
    rfbScreenCleanup(screen);
    put16(message, rects);
    message.insert(message.end(), bytes.begin() + sz_rfbProtocolVersionMsg, bytes.end());
    return message;
}

// Writes the recorded update once per iteration into a socket pair, and
// drops whatever the decoding side sends back.
class Feeder {
public:
    explicit Feeder(std::vector<uint8_t> message)
        : m_message(std::move(message))
    {
        ::socketpair(AF_UNIX, SOCK_STREAM, 0, m_fds);
        m_thread = std::thread([this] { run(); });
    }
    ~Feeder()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
        ::close(m_fds[0]);
        ::close(m_fds[1]);
    }
    int fd() const { return m_fds[1]; }
    void feedOne()
    {
        {
            std::lock_guard lock(m_mutex);
            ++m_pending;
        }
        m_wake.notify_all();
    }

private:
    void run()
    {
        for (;;) {
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return m_stop || m_pending > 0; });
                if (m_stop)
                    return;
                --m_pending;
            }
            size_t done = 0;
            while (done < m_message.size()) {
                const ssize_t n = ::write(m_fds[0], m_message.data() + done, m_message.size() - done);
                if (n <= 0)
                    return;
                done += size_t(n);
                drainReplies();
            }
        }
    }
    void drainReplies()
    {
        pollfd wait { m_fds[0], POLLIN, 0 };
        char scrap[4096];
        while (::poll(&wait, 1, 0) > 0 && ::read(m_fds[0], scrap, sizeof scrap) > 0) { }
    }

    std::vector<uint8_t> m_message;
    int m_fds[2];
    std::mutex m_mutex;
    std::condition_variable m_wake;
    int m_pending = 0;
    bool m_stop = false;
    std::thread m_thread;
};

// The transport's own byte reader on the socket pair.
class SocketStream : public RfbStream {
public:
    explicit SocketStream(int fd) { m_reader.reset(fd, -1, m_pipeText); }
    uint8_t* readBytes(uint8_t* out, int n) override
    {
        m_reader.read(out, n);
        return out;
    }
    int readCounted(uint8_t* out, int n) override { return m_reader.readCounted(out, n); }
    void sendDirect(const void*, unsigned) override { }
    void queueSend(const void*, unsigned) override { }
    bool hasError() const override { return m_reader.failed(); }

private:
    RfbSocketReader m_reader;
    char m_pipeText[RfbSocketReader::c_pipeTextSize + 1] = {};
};

void Decode_zev(benchmark::State& state, int encoding, int bits)
{
    Feeder feeder(recordUpdate(encoding, bits));
    SocketStream stream(feeder.fd());
    for (auto _ : state) {
        state.PauseTiming();
        RfbBuffer buffer("bench", 5900);
        buffer.resize(c_Width, c_Height);
        RfbProto* proto = buffer.proto();
        proto->setStream(&stream);
        proto->setBytesPerPixel(bits / 8);
        feeder.feedOne();
        state.ResumeTiming();
        uint8_t type;
        stream.readBytes(&type, 1);
        if (proto->parseRfbMessage(&type) != 0) {
            state.SkipWithError("the update did not decode");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * c_Width * c_Height);
}

// The bound of the decoders that read a few bytes at a time: the same update
// read through the transport's byte reader in pieces smaller than its
// receive buffer, so that it waits on the socket and refills the buffer as it
// does for them, and nothing decoded.
void Read_zev(benchmark::State& state, int encoding, int bits)
{
    const std::vector<uint8_t> message = recordUpdate(encoding, bits);
    Feeder feeder(message);
    SocketStream stream(feeder.fd());
    uint8_t piece[512];
    for (auto _ : state) {
        feeder.feedOne();
        for (size_t done = 0; done < message.size(); done += sizeof piece)
            stream.readBytes(piece, int(std::min(sizeof piece, message.size() - done)));
        benchmark::DoNotOptimize(piece);
        if (stream.hasError()) {
            state.SkipWithError("the update could not be read");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * c_Width * c_Height);
}

void Decode_libvncclient(benchmark::State& state, int encoding, int bits)
{
    rfbClientLog = watchClient;
    rfbClientErr = watchClient;
    Feeder feeder(recordUpdate(encoding, bits));
    std::vector<uint8_t> frame(size_t(c_Width) * c_Height * 4);
    for (auto _ : state) {
        state.PauseTiming();
        rfbClient* client = rfbGetClient(8, 3, bits / 8);
        client->format = clientFormat(bits);
        client->width = c_Width;
        client->height = c_Height;
        client->frameBuffer = frame.data();
        client->sock = feeder.fd();
        feeder.feedOne();
        s_clientFailed = false;
        state.ResumeTiming();
        const bool ok = HandleRFBServerMessage(client) && !s_clientFailed;
        state.PauseTiming();
        client->sock = RFB_INVALID_SOCKET;
        client->frameBuffer = nullptr;
        rfbClientCleanup(client);
        state.ResumeTiming();
        if (!ok) {
            state.SkipWithError("the update did not decode whole");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * c_Width * c_Height);
}

} // namespace

// Named after the encoding and the pixel size ("Decode_zev/ZRLE/32bit").
int main(int argc, char** argv)
{
    const std::pair<const char*, int> encodings[] = { { "Raw", Raw }, { "CopyRect", CopyRect }, { "RRE", Rre },
        { "CoRRE", Corre }, { "Hextile", Hextile }, { "ZRLE", Zrle } };
    const std::pair<const char*, void (*)(benchmark::State&, int, int)> sides[]
        = { { "Decode_zev/", Decode_zev }, { "Decode_libvncclient/", Decode_libvncclient } };
    for (const auto& [prefix, run] : sides)
        for (const auto& [name, encoding] : encodings)
            for (int bits : { 32, 16 })
                benchmark::RegisterBenchmark(
                    (std::string(prefix) + name + "/" + std::to_string(bits) + "bit").c_str(), run, encoding, bits)
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime();
    for (const auto& [name, encoding] : encodings)
        for (int bits : { 32, 16 })
            if (encoding == Corre || encoding == Hextile)
                benchmark::RegisterBenchmark(
                    (std::string("Read_zev/") + name + "/" + std::to_string(bits) + "bit").c_str(), Read_zev, encoding,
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
