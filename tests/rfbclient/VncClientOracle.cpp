/*
 * Runs libvncclient against a loopback server and turns what it has decoded into a Picture. After
 * the connection is set up, a loop waits for server messages, converts the whole frame buffer and
 * compares it with the expected picture, until they agree, the connection fails or the time is up.
 * Both wire formats are brought to 0xRRGGBB first, so the comparison has one layout to deal with.
 */
#include "VncClientOracle.h"

#include <rfb/rfbclient.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

namespace {

void quiet(const char*, ...) { }

uint32_t expand(const rfbClient* client, int x, int y, int bytesPerPixel)
{
    const uint8_t* p = client->frameBuffer + (size_t(y) * client->width + x) * bytesPerPixel;
    if (bytesPerPixel == 2) {
        const uint32_t v = uint32_t(p[0] | p[1] << 8);
        // Each field moves to the top of its byte and the freed low bits stay zero: 0xFFFF becomes
        // 0xF8FCF8, not 0xFFFFFF.
        return ((v >> 11) << 19) | (((v >> 5) & 0x3F) << 10) | ((v & 0x1F) << 3);
    }
    // rfbGetClient's format: red in the low byte.
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

Picture frameOf(const rfbClient* client, int bytesPerPixel)
{
    Picture p;
    p.width = client->width;
    p.height = client->height;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            p.rgb.push_back(expand(client, x, y, bytesPerPixel));
    return p;
}

bool matches(const Picture& seen, const Picture& expected, int bytesPerPixel)
{
    // Equal sizes must be settled first, as the loop indexes both pictures by the length of seen.
    if (seen.width != expected.width || seen.height != expected.height)
        return false;
    for (size_t i = 0; i < seen.rgb.size(); ++i)
        if (!shows(seen.rgb[i] | 0xFF000000u, expected.rgb[i], bytesPerPixel))
            return false;
    return true;
}

} // namespace

Picture vncClientFrame(uint16_t port, int bytesPerPixel, const Picture& expected, int timeoutMs)
{
    rfbClientLog = quiet;
    rfbClientErr = quiet;
    rfbClient* client = rfbGetClient(8, 3, bytesPerPixel);
    if (bytesPerPixel == 2) {
        // rfbInitClient sends the format to the server, so the RGB565 fields have to be in place
        // before it.
        client->format.depth = 16;
        client->format.redMax = 31;
        client->format.greenMax = 63;
        client->format.blueMax = 31;
        client->format.redShift = 11;
        client->format.greenShift = 5;
        client->format.blueShift = 0;
    }
    // The client owns serverHost as a heap string and frees it at cleanup, hence strdup rather
    // than a literal.
    std::free(client->serverHost);
    client->serverHost = strdup("127.0.0.1");
    client->serverPort = port;
    client->appData.encodingsString = "copyrect zrle hextile corre rre raw";
    // On failure rfbInitClient has already freed the client, so it must not be cleaned up again
    // here.
    if (!rfbInitClient(client, nullptr, nullptr))
        return {};
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    Picture seen;
    while (std::chrono::steady_clock::now() < end) {
        // The wait is in microseconds, so the deadline is looked at about every 20 ms while the
        // server is quiet; 0 means no message yet, a negative value an error.
        const int ready = WaitForMessage(client, 20000);
        if (ready < 0 || (ready > 0 && !HandleRFBServerMessage(client)))
            break;
        seen = frameOf(client, bytesPerPixel);
        if (matches(seen, expected, bytesPerPixel))
            break;
    }
    // The frame is the application's to free, not the cleanup's.
    std::free(client->frameBuffer);
    client->frameBuffer = nullptr;
    rfbClientCleanup(client);
    return seen;
}
