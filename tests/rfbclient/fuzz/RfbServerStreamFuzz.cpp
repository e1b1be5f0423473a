// libFuzzer target: a server's byte stream into the remote-desktop client's
// whole receive path (handshake, server messages, the six decoders and the
// frame buffer's primitives).
//
// The first input byte chooses what the rest is:
//   bit 0   the client asks for 32 bits a pixel (else 16)
//   bit 1   the client offers ZRLE
//   bit 2   0: the rest is the whole stream from the version on;
//           1: the harness plays a good handshake of a frame whose width and
//              height are the next two bytes (plus 1), so that the fuzzer
//              spends its time on the update messages
//
// Built and run by tools/fuzz (clang 16, -DZEV_FUZZ=ON).
#include "../RfbMemoryStream.h"
#include "../RfbWireBuilder.h"
#include "base/Logger.h"
#include "rfbclient/RfbBuffer.h"
#include "rfbclient/RfbProto.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = [] {
        Logger::Instance()->Disable("all");
        return true;
    }();
    (void)quiet;
    if (size < 1)
        return 0;
    const uint8_t options = data[0];
    std::vector<uint8_t> stream;
    const uint8_t* rest = data + 1;
    size_t left = size - 1;
    if (options & 4) {
        if (left < 2)
            return 0;
        RfbWireBuilder init;
        init.text("RFB 003.008\n").u32(1).u16(rest[0] + 1).u16(rest[1] + 1);
        init.u8(32).u8(24).u8(0).u8(1).u16(255).u16(255).u16(255).u8(16).u8(8).u8(0).bytes({ 0, 0, 0 });
        init.u32(4).text("fuzz");
        stream = init.get();
        rest += 2;
        left -= 2;
    }
    stream.insert(stream.end(), rest, rest + left);

    RfbBuffer buffer("fuzz", 5900);
    RfbMemoryStream server(std::move(stream));
    RfbProto* proto = buffer.proto();
    proto->setStream(&server);
    proto->setBytesPerPixel(options & 1 ? 4 : 2);
    proto->setCompress(options & 2);
    if (proto->openRfbConnection() != 0)
        return 0;
    while (!server.hasError()) {
        uint8_t type;
        server.readBytes(&type, 1);
        if (server.hasError() || proto->parseRfbMessage(&type) != 0)
            break;
    }
    return 0;
}
