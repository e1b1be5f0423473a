// The transport's byte-wise frame parser on a stream of Vorp frames, as a
// link delivers it: in one piece, in 64-byte reads, and a byte at a time.
// The reference is what any parser of this frame must do at the least: copy
// the bytes and sum them for the checksum. A last figure runs the whole
// receive path: parser, stack routing and the device's command handler.
#include "vorp/VorpDevice.h"
#include "vorp/VorpExtendedAddress.h"
#include "vorp/VorpListener.h"
#include "vorp/VorpStack.h"
#include "vorp/VorpTransport.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

// Lets the parser run with no link behind it: parse() hands bytes straight to onDataEvent, so
// run() has nothing to read and the connection calls do nothing.
class BenchTransport : public VorpTransport {
public:
    BenchTransport()
        : VorpTransport("Bench")
    {
    }
    // Called here because this class's overrides no longer apply once the base destructor runs.
    ~BenchTransport() override { stop(); }
    void run() override { }
    VorpExtendedAddress* getPhyAddress() override { return &m_address; }
    int getReservedTimeout() override { return 60000; }
    int getReservedMode() override { return 1; }
    // Discards the data but reports the full length, so a sender sees a complete write.
    int Transmit(uint8_t*, int length, VorpExtendedAddress*) override { return length; }
    int makeConnection() override { return 0; }
    void breakConnection() override { }
    uint8_t getHeaderVersion() override { return 2; }
    void connect() { m_connectStatus = StatusConnected; }

private:
    VorpExtendedAddress m_address {};
};

// Counts with a plain increment, so the callbacks must come on the thread that later reads the
// total.
class CountingListener : public VorpListener {
public:
    void onChannelEvent(uint16_t, uint16_t, bool) override { ++events; }
    void onLevelEvent(uint16_t, uint16_t, const VorpLevelValue&) override { ++events; }
    void onCommandEvent(uint16_t, const VorpString&) override { ++events; }
    long events = 0;
};

// High byte first: 3000 (0x0BB8) goes out as 0B B8, the order CopyAndSumReference uses to read
// lengths back.
void put16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

// A master's traffic to device 25: channels, levels and commands in turn.
std::vector<uint8_t> masterStream(int frames)
{
    std::vector<uint8_t> stream;
    for (int i = 0; i < frames; ++i) {
        std::vector<uint8_t> m;
        put16(m, 0);
        put16(m, 1);
        put16(m, 25);
        put16(m, 1);
        put16(m, 1);
        put16(m, 0);
        put16(m, 1);
        m.push_back(16);
        // Ids run from 1 in steps of one, so no two frames of a stream share an id and none is
        // zero.
        put16(m, uint16_t(i + 1));
        switch (i % 3) {
        case 0:
            put16(m, 0x0006);
            for (uint16_t v : { uint16_t(25), uint16_t(1), uint16_t(1), uint16_t(i % 255 + 1) })
                put16(m, v);
            break;
        case 1:
            put16(m, 0x000A);
            for (uint16_t v : { 25, 1, 1, 3 })
                put16(m, v);
            m.push_back(0x20);
            put16(m, uint16_t(i));
            break;
        default: {
            put16(m, 0x000C);
            for (uint16_t v : { 25, 1, 1 })
                put16(m, v);
            const char text[] = "PAGE-Main Menu";
            m.push_back(1);
            // The count leaves out the terminating zero: 14 for this text, which makes the body 42
            // bytes.
            put16(m, uint16_t(sizeof text - 1));
            m.insert(m.end(), text, text + sizeof text - 1);
        }
        }
        const size_t start = stream.size();
        stream.push_back(2);
        // Counts the body only. The marker, these two bytes and the checksum add 4, giving frames
        // of 31, 34 and 46 bytes in turn.
        put16(stream, uint16_t(m.size()));
        stream.insert(stream.end(), m.begin(), m.end());
        unsigned sum = 0;
        // The sum starts at the marker, so it covers the length bytes too; only its low 8 bits are
        // sent.
        for (size_t k = start; k < stream.size(); ++k)
            sum += stream[k];
        stream.push_back(uint8_t(sum));
    }
    return stream;
}

const std::vector<uint8_t>& stream()
{
    // Built once on first use and shared, so every benchmark reads identical bytes.
    static const std::vector<uint8_t> s = masterStream(3000);
    return s;
}

void parse(benchmark::State& state, BenchTransport& transport, size_t chunk)
{
    const auto& bytes = stream();
    for (auto _ : state) {
        // chunk must not be zero, or the loop would not advance. The last piece may be shorter:
        // 111000 bytes in 64-byte reads end with one of 24.
        for (size_t at = 0; at < bytes.size(); at += chunk)
            transport.onDataEvent(bytes.data() + at, int(std::min(chunk, bytes.size() - at)));
        transport.dispatchEvents();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

} // namespace

static void FrameParserWholeStream(benchmark::State& state)
{
    BenchTransport transport;
    parse(state, transport, stream().size());
}
BENCHMARK(FrameParserWholeStream);

static void FrameParser64ByteReads(benchmark::State& state)
{
    BenchTransport transport;
    // The first two frames take 65 bytes, so the first read already ends one byte short of a
    // frame's end.
    parse(state, transport, 64);
}
BENCHMARK(FrameParser64ByteReads);

static void FrameParserByteAtATime(benchmark::State& state)
{
    BenchTransport transport;
    parse(state, transport, 1);
}
BENCHMARK(FrameParserByteAtATime);

static void CopyAndSumReference(benchmark::State& state)
{
    const auto& bytes = stream();
    std::vector<uint8_t> copy(2048);
    for (auto _ : state) {
        unsigned sum = 0;
        for (size_t at = 0; at < bytes.size();) {
            // Body length plus 4: 00 2A gives 46. Nothing checks bounds, so the stream must hold
            // whole frames that fit in the copy buffer.
            const size_t length = size_t((bytes[at + 1] << 8) | bytes[at + 2]) + 4;
            std::memcpy(copy.data(), bytes.data() + at, length);
            // Stops before the last byte, since the checksum is not part of its own sum.
            for (size_t k = 0; k + 1 < length; ++k)
                sum += copy[k];
            at += length;
        }
        // Keeps the compiler from dropping the summing loop as unused work.
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(CopyAndSumReference);

static void ReceivePathToTheListener(benchmark::State& state)
{
    BenchTransport transport;
    VorpStack stack;
    VorpDevice device;
    CountingListener listener;
    device.addListener(&listener);
    // Must match the 25 that masterStream writes into its frames.
    device.setDeviceNumber(25);
    stack.addListener(&device);
    stack.addTransport(&transport, 50, 0);
    transport.connect();
    transport.setDataListener(&stack);
    // Set by hand, as no master registers the device here; 4 is the status IpLinkBench waits for.
    device.setConnectionStatus(4);
    parse(state, transport, stream().size());
    // The total covers all iterations of this run; kIsRate divides it by the elapsed time to give
    // events per second.
    state.counters["events"] = benchmark::Counter(double(listener.events), benchmark::Counter::kIsRate);
    // The device is declared after the stack and so destroyed first; it must be taken off the
    // stack's listeners before that.
    stack.deleteListener(&device);
}
BENCHMARK(ReceivePathToTheListener);

BENCHMARK_MAIN();
