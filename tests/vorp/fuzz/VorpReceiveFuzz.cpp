// libFuzzer target: bytes from the link into the IP transport's whole receive
// path (frame parser, discovery, decryption, address queries, the
// acknowledgements and answers it writes), in every connection mode.
//
// The first input byte chooses what the rest is:
//   bits 0-2  the connection mode (1 to 5)
//   bits 3-4  0: the rest as read from the link;
//             1: the same with every frame's checksum made right, so that
//                the fuzzer reaches the layers above the parser;
//             2: the rest is the body of a Vorp frame (flags onward) that the
//                harness ciphers into a protocol-4 frame under the device's
//                key; the next bytes give the mode and extension bytes, and
//                whether the inner length and checksum are made wrong.
//
// Build with clang 16 or later (Debian clang-16, libclang-rt-16-dev) and
// -DZEV_FUZZ=ON, then run for a bounded time:
//   cmake -S . -B build/fuzz -G Ninja -DCMAKE_C_COMPILER=clang-16 -DCMAKE_CXX_COMPILER=clang++-16 \
//         -DZEV_SANITIZE=ON -DZEV_FUZZ=ON -DZEV_BENCH=OFF
//   cmake --build build/fuzz --target fuzz_vorp_receive
//   build/fuzz/bin/fuzz_vorp_receive -max_total_time=60 tests/vorp/fuzz/corpus
#include "kv/kvLog.h"
#include "kv/kvMd5.h"
#include "kv/kvRc4.h"
#include "vorp/VorpBytes.h"
#include "vorp/VorpDeviceInfo.h"
#include "vorp/VorpEncryptData.h"
#include "vorp/VorpIpTransport.h"
#include "vorp/VorpStackTransportInterface.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr uint16_t c_device = 25;

// One ciphering device; everything the transport hands over is dropped.
class FuzzStack : public VorpStackTransportInterface {
public:
    FuzzStack()
    {
        std::strcpy(m_record.user, "admin");
        std::strcpy(m_record.password, "secret");
        m_record.state = VorpEncryptData::Encrypted;
        m_record.mode = VorpEncryptData::Arc4;
        const uint8_t key[16] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 };
        kvRc4SetKey(&m_record.rc4, key, sizeof key);
        std::strcpy(m_info.name, "Panel");
    }
    void onTransportEvent(int, uintptr_t, uint16_t) override { }
    void onMessageEvent(uint8_t*, int) override { }
    bool getEncryptData(uint16_t device, VorpEncryptData* data) override
    {
        if (device != 0 && device != c_device)
            return false;
        *data = m_record;
        return true;
    }
    bool setEncryptData(uint16_t, const VorpEncryptData*) override { return true; }
    uint16_t getDeviceInfo(uint16_t device, uint8_t, VorpDeviceInfo* info) override
    {
        if (device != 0 && device != c_device)
            return 0;
        *info = m_info;
        return c_device;
    }
    void checkStackTimeout() override { }

    VorpEncryptData m_record;
    VorpDeviceInfo m_info;
};

// The IP transport with its writes completed and dropped instead of sent.
class FuzzTransport : public VorpIpTransport {
public:
    FuzzTransport()
        : VorpIpTransport("Fuzz")
    {
    }
    int Transmit(uint8_t* frame, int length, VorpExtendedAddress*) override
    {
        if (length < 4 || length > c_frameSize + 1)
            return -1;
        uint8_t buffer[c_frameSize + 1 + c_prepHeadroom];
        std::memcpy(buffer, frame, size_t(length));
        return prepMessage(buffer, length);
    }
    void feed(const uint8_t* bytes, size_t size)
    {
        onDataEvent(bytes, int(size));
        resetParser();
        dispatchEvents();
    }
};

struct Harness {
    Harness()
    {
        kvLogSetLevel(kvLogGetLogger(""), 0);
        kvLogSetLevel(kvLogGetLogger("comps.vorp"), 0);
        kvLogSetLevel(kvLogGetLogger("comps.vorp.transport"), 0);
        kvLogSetLevel(kvLogGetLogger("comps.kv"), 0);
        transport = new FuzzTransport;
        transport->addListener(&stack);
        transport->setDataListener(&stack);
        transport->setSystemNumber(1);
    }
    FuzzStack stack;
    // Never deleted: the fuzzer ends the process.
    FuzzTransport* transport;
};

// Every frame of the stream gets its right checksum.
std::vector<uint8_t> withChecksums(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> out(data, data + size);
    size_t pos = 0;
    while (pos + 4 <= out.size()) {
        const size_t length = vorp::get16(out.data() + pos + 1) % 2045;
        vorp::put16(out.data() + pos + 1, uint16_t(length));
        if (pos + length + 4 > out.size())
            break;
        out[pos + length + 3] = vorp::sum8(out.data() + pos, unsigned(length) + 3);
        pos += length + 4;
    }
    return out;
}

// A protocol-4 frame around a Vorp frame of the given body.
std::vector<uint8_t> ciphered(FuzzStack& stack, const uint8_t* data, size_t size)
{
    if (size < 3)
        return {};
    const uint8_t mode = data[0] % 4;
    const uint8_t extension = data[1] % 10;
    const uint8_t flaws = data[2];
    data += 3;
    size -= 3;
    size = std::min<size_t>(size, 2000);
    std::vector<uint8_t> inner(size + 4);
    inner[0] = (flaws & 4) ? 3 : 2;
    vorp::put16(inner.data() + 1, uint16_t((flaws & 1) ? size + (flaws >> 4) : size));
    std::memcpy(inner.data() + 3, data, size);
    inner.back() = uint8_t(vorp::sum8(inner.data(), unsigned(size) + 3) + ((flaws & 2) ? 1 : 0));

    const int clear = mode == 2 ? 14 : 10;
    std::vector<uint8_t> frame(3 + size_t(clear) + inner.size() + 1);
    frame[0] = 4;
    vorp::put16(frame.data() + 1, uint16_t(frame.size() - 4));
    uint8_t* payload = frame.data() + 3;
    vorp::put16(payload, 1);
    vorp::put16(payload + 2, 0);
    payload[4] = mode;
    payload[5] = extension;
    const uint8_t nonce[4] = { uint8_t(size ? data[0] : 0), 7, 8, 9 };
    std::memcpy(payload + 6, nonce, 4);
    if (mode == 2) {
        vorp::put16(payload + 10, 1);
        vorp::put16(payload + 12, (flaws & 8) ? 0 : c_device);
    }
    kvRc4Encrypt(&stack.m_record.rc4, payload + clear, inner.data(), uint32_t(inner.size()), nonce, 4);
    frame.back() = vorp::sum8(frame.data(), unsigned(frame.size()) - 1);
    return frame;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Harness harness;
    if (size < 1)
        return 0;
    const int mode = 1 + (data[0] & 7) % 5;
    const int kind = (data[0] >> 3) & 3;
    if (harness.transport->getConnectionMode() != mode)
        harness.transport->SetConnectionMode(mode);
    ++data;
    --size;
    std::vector<uint8_t> bytes;
    if (kind == 1)
        bytes = withChecksums(data, size);
    else if (kind == 2)
        bytes = ciphered(harness.stack, data, size);
    else
        bytes.assign(data, data + size);
    if (!bytes.empty())
        harness.transport->feed(bytes.data(), bytes.size());
    return 0;
}
