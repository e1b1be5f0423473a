// Throughput of a file put over the control link on loopback: the master
// sends 10 MB in 1400-byte blocks and waits for each acknowledgement
// (stop-and-wait), the panel's receiver writing them to its user storage.
// The reference is a plain TCP copy of the same bytes over loopback: the
// ratio shows what waiting a round trip per block costs.
#include "kv/kvSysRoot.h"
#include "vorp/P7VORPFileTransfer.h"
#include "vorp/VorpBytes.h"
#include "vorp/VorpDevice.h"
#include "vorp/VorpIpTransport.h"
#include "vorp/VorpStack.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr uint16_t c_device = 25;

class BenchDevice : public VorpDevice {
public:
    BenchDevice()
    {
        m_deviceNumber = c_device;
        const uint8_t serial[16] = { 'B', 'E', 'N', 'C', 'H' };
        addDeviceInfo(0, 0, 0, 1, 0x0123, 0x0456, serial, "1.0", "Panel", "Maker");
        setPortCount(1);
        setChannelCount(1, 100);
    }
};

// A system root of the benchmark's own, unless the caller runs it under one.
class BenchRoot {
public:
    BenchRoot()
    {
        // With a root already active m_root stays empty, which tells the destructor to leave the
        // caller's environment and files alone.
        if (kvSysRootActive())
            return;
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not
        // a pointer to a literal.
        char name[] = "/tmp/zev-bench-root-XXXXXX";
        if (!mkdtemp(name))
            return;
        m_root = name;
        std::filesystem::create_directories(m_root + "/var/log");
        setenv("P7_SYSROOT", m_root.c_str(), 1);
    }
    ~BenchRoot()
    {
        if (m_root.empty())
            return;
        unsetenv("P7_SYSROOT");
        // The error code overload reports a failed removal through its argument instead of
        // throwing out of a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }

private:
    std::string m_root;
};

// A frame is a marker byte, a 16-bit length, 19 header bytes, the words and a closing sum byte.
// The header is seven words, one single byte, the id and the command: 14 + 1 + 2 + 2 = 19. Without
// words the frame is 23 bytes long.
std::vector<uint8_t> frameOf(uint16_t flags, uint16_t id, uint16_t command, const std::vector<uint16_t>& words)
{
    std::vector<uint8_t> f(3 + 19 + words.size() * 2 + 1);
    uint8_t* h = f.data() + 3;
    f[0] = 2;
    // The length leaves out the marker, itself and the sum: a frame of 23 bytes states 19.
    vorp::put16(f.data() + 1, uint16_t(f.size() - 4));
    const uint16_t header[] = { flags, 1, c_device, 1, 1, 0, 1 };
    for (int i = 0; i < 7; ++i)
        vorp::put16(h + 2 * i, header[i]);
    h[14] = 16;
    vorp::put16(h + 15, id);
    vorp::put16(h + 17, command);
    for (size_t i = 0; i < words.size(); ++i)
        vorp::put16(h + 19 + 2 * i, words[i]);
    f.back() = vorp::sum8(f.data(), unsigned(f.size()) - 1);
    return f;
}

// A 0x0204 message to the device with this data part.
std::vector<uint8_t> fileFrame(uint16_t id, const std::vector<uint8_t>& data)
{
    std::vector<uint8_t> f = frameOf(0, id, 0x0204, {});
    // The old sum byte goes first, so that the data follows the header directly.
    f.pop_back();
    f.insert(f.end(), data.begin(), data.end());
    // The length is corrected before the sum is taken, because the sum covers it. A full block has
    // 6 + 1400 data bytes: f holds 22 + 1406 = 1428 here, the length becomes 1425 and the finished
    // frame is 1429 bytes.
    vorp::put16(f.data() + 1, uint16_t(f.size() + 1 - 4));
    f.push_back(vorp::sum8(f.data(), unsigned(f.size())));
    return f;
}

// The master's end: acknowledges whatever asks for it, queues the device's
// file-transfer answers, and writes messages for the device.
class LoopMaster {
public:
    explicit LoopMaster(bool datagrams)
        : m_datagrams(datagrams)
    {
        sockaddr_in address {};
        address.sin_family = AF_INET;
        // The port stays 0, so the system picks a free one, and getsockname reads it back below.
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_fd = ::socket(AF_INET, datagrams ? SOCK_DGRAM : SOCK_STREAM, 0);
        const int on = 1;
        ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        if (::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
            || (!datagrams && ::listen(m_fd, 1) != 0)) {
            ::close(m_fd);
            // A descriptor of -1 makes ok() false. The thread is then never started, which the
            // destructor allows for with joinable().
            m_fd = -1;
            return;
        }
        socklen_t size = sizeof address;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &size);
        m_port = ntohs(address.sin_port);
        // Started last, because serve() uses the socket set up above.
        m_thread = std::thread([this] { serve(); });
    }
    ~LoopMaster()
    {
        // The thread's polls wait 20 ms at most, so it soon sees the flag. The sockets are closed
        // only after the join, when serve() can no longer be using them.
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_link >= 0 && m_link != m_fd)
            ::close(m_link);
        if (m_fd >= 0)
            ::close(m_fd);
    }

    bool ok() const { return m_fd >= 0; }
    uint16_t port() const { return m_port; }
    // The function of the device's next file-transfer answer; 0 after 10 s.
    uint16_t nextAnswer()
    {
        // The predicate lets an answer that arrived before this call be taken at once, and keeps a
        // spurious wake-up from counting as one. Answers come out in order of arrival without
        // their ids, so a caller should collect each one before it sends the next message.
        std::unique_lock lock(m_answerMutex);
        if (!m_answerReady.wait_for(lock, std::chrono::seconds(10), [this] { return !m_answers.empty(); }))
            return 0;
        const uint16_t f = m_answers.front();
        m_answers.pop_front();
        return f;
    }

    void send(const std::vector<uint8_t>& frame)
    {
        // Both the benchmark's thread and serve(), through its acknowledgements, write here. The
        // lock keeps their frames from mixing on the stream. In stream mode a frame sent before
        // the panel has connected is dropped.
        std::lock_guard lock(m_sendMutex);
        if (m_datagrams)
            ::sendto(m_fd, frame.data(), frame.size(), 0, reinterpret_cast<const sockaddr*>(&m_peer), sizeof m_peer);
        else if (m_link >= 0)
            ::send(m_link, frame.data(), frame.size(), MSG_NOSIGNAL);
    }

private:
    void serve()
    {
        std::vector<uint8_t> stream;
        uint8_t buffer[4096];
        while (!m_stop) {
            if (!m_datagrams && m_link < 0) {
                pollfd p { m_fd, POLLIN, 0 };
                if (::poll(&p, 1, 20) > 0) {
                    m_link = ::accept(m_fd, nullptr, nullptr);
                    // Without this, Nagle's algorithm could hold back a small frame while earlier
                    // data is unacknowledged, and the benchmark would measure that delay.
                    const int on = 1;
                    ::setsockopt(m_link, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
                }
                continue;
            }
            const int fd = m_datagrams ? m_fd : m_link;
            pollfd p { fd, POLLIN, 0 };
            if (::poll(&p, 1, 20) <= 0)
                continue;
            sockaddr_in from {};
            socklen_t size = sizeof from;
            const ssize_t n = ::recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &size);
            if (n <= 0)
                continue;
            if (m_datagrams) {
                // The lock's scope ends before frame() is called below, since frame() may call
                // send(), which takes the same non-recursive mutex.
                std::lock_guard lock(m_sendMutex);
                m_peer = from;
            }
            stream.insert(stream.end(), buffer, buffer + n);
            size_t at = 0;
            // One read may bring part of a frame or several. With 30 bytes of two 23-byte frames,
            // the first is handled, the remaining 7 are too few, and they stay at the front of the
            // stream for the next read.
            while (stream.size() - at >= 4) {
                const size_t length = vorp::get16(stream.data() + at + 1) + 4u;
                if (stream.size() - at < length)
                    break;
                frame(stream.data() + at, length);
                at += length;
            }
            stream.erase(stream.begin(), stream.begin() + long(at));
        }
    }

    void frame(const uint8_t* f, size_t length)
    {
        // 23 bytes is a full header with its marker, length and sum, so the fixed offsets read
        // below stay inside the frame.
        if (f[0] != 2 || length < 23)
            return;
        const uint8_t* h = f + 3;
        // The acknowledgement repeats the id of the message it answers.
        if (vorp::get16(h) & 0x0010)
            send(frameOf(0x0008, vorp::get16(h + 15), 0x0001, {}));
        const uint16_t command = vorp::get16(h + 17);
        // The function is the second data word, at h + 21. Two data words make the shortest usable
        // frame 23 + 4 = 27 bytes.
        if (command == 0x0204 && length >= 27) {
            std::lock_guard lock(m_answerMutex);
            m_answers.push_back(vorp::get16(h + 21));
            m_answerReady.notify_one();
        }
    }

    bool m_datagrams;
    int m_fd = -1;
    int m_link = -1;
    uint16_t m_port = 0;
    sockaddr_in m_peer {};
    std::mutex m_sendMutex;
    std::mutex m_answerMutex;
    std::condition_variable m_answerReady;
    std::deque<uint16_t> m_answers;
    std::atomic<bool> m_stop { false };
    std::thread m_thread;
};

// The panel registered with a loopback master in the given mode.
class LoopLink {
public:
    explicit LoopLink(int mode)
        : m_master(mode == VorpIpTransport::ModeUrlUdp)
    {
        // Returning here leaves m_link empty, which registered() reports as a failure.
        if (!m_master.ok())
            return;
        setenv("P7_ETH", "lo", 1);
        m_link = std::make_unique<VorpIpTransport>("Ethernet");
        m_link->SetConnectionMode(mode);
        m_link->SetMasterURL(("127.0.0.1:" + std::to_string(m_master.port())).c_str());
        device.setFileTransfer(&receiver);
        // A fresh BenchRoot contains only var/log, so the directory for user files is made before
        // any transfer starts.
        std::filesystem::create_directories(kvSysPath("/opt/qel/user"));
        device.setOnline(true);
        device.setStack(&m_stack);
        m_stack.addTransport(m_link.get(), 50, 0);
        m_stack.start(-1);
        // Registration happens on other threads, so the status is polled every millisecond. On a
        // timeout the constructor still returns, and the caller has to ask registered().
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (device.getConnectionStatus() != 4 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~LoopLink()
    {
        // The stack and the transport are stopped while the device and the receiver still exist,
        // and only then are the device's pointers to them cleared.
        m_stack.stop();
        if (m_link)
            m_link->stop();
        device.setFileTransfer(nullptr);
        device.setStack(nullptr);
    }

    bool registered() { return m_link && device.getConnectionStatus() == 4; }
    LoopMaster& master() { return m_master; }

    // Declared first, the root is in place before the other members are built and is removed after
    // they are all gone.
    BenchRoot root;
    BenchDevice device;
    std::atomic<SetupInterface*> setup { nullptr }; // no setup pages to show progress on
    // Must stay below device and setup, which its initializer refers to.
    P7VORPFileTransfer receiver { &device, ServiceRef<SetupInterface>(setup) };

private:
    LoopMaster m_master;
    VorpStack m_stack;
    std::unique_ptr<VorpIpTransport> m_link;
};

// 10,485,760 bytes make 7,489 full blocks of 1400 and a last one of 1,160.
constexpr size_t c_fileSize = 10u << 20;

// Writes each value in width bytes, highest byte first: be({ 4, 0x0102 }, 2) gives 00 04 01 02.
// Bits above the width are dropped.
std::vector<uint8_t> be(std::initializer_list<uint32_t> words, int width)
{
    std::vector<uint8_t> out;
    for (uint32_t w : words)
        for (int i = width - 1; i >= 0; --i)
            out.push_back(uint8_t(w >> (8 * i)));
    return out;
}

void FilePutStopAndWait(benchmark::State& state)
{
    // Made outside the loop, so the time taken to register is not measured.
    LoopLink link(VorpIpTransport::ModeUrl);
    if (!link.registered()) {
        state.SkipWithError("the panel did not register with the loopback master");
        return;
    }
    const std::vector<uint8_t> block(1400, 0x5A);
    // Raised before each message. A round uses 1 + 7,490 + 1 = 7,492 ids, so the counter wraps
    // past 65535 during the eighth round.
    uint16_t id = 0x3000;
    for (auto _ : state) {
        std::vector<uint8_t> request = be({ 4, 0x0102 }, 2);
        auto sizes = be({ uint32_t(c_fileSize), 0 }, 4);
        request.insert(request.end(), sizes.begin(), sizes.end());
        for (char c : std::string("bench.bin"))
            request.push_back(uint8_t(c));
        request.push_back(0);
        link.master().send(fileFrame(++id, request));
        // A timeout gives 0, so silence ends the run here just as a different answer does.
        if (link.master().nextAnswer() != 0x0103) {
            state.SkipWithError("receive request refused");
            return;
        }
        for (size_t at = 0; at < c_fileSize; at += block.size()) {
            const size_t n = std::min(block.size(), c_fileSize - at);
            std::vector<uint8_t> data = be({ 4, 3, uint32_t(n) }, 2);
            data.insert(data.end(), block.begin(), block.begin() + long(n));
            link.master().send(fileFrame(++id, data));
            // Waiting here for every block, before the next is sent, is the round trip that this
            // benchmark measures.
            if (link.master().nextAnswer() != 0x0002) {
                state.SkipWithError("block not acknowledged");
                return;
            }
        }
        link.master().send(fileFrame(++id, be({ 4, 4 }, 2)));
        if (link.master().nextAnswer() != 0x0005) {
            state.SkipWithError("end not acknowledged");
            return;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(c_fileSize));
}
// Much of the work and waiting happens off the benchmark's own thread, so its CPU time would say
// little; wall time sets the rate.
BENCHMARK(FilePutStopAndWait)->UseRealTime()->Unit(benchmark::kMillisecond);

void PlainTcpCopyReference(benchmark::State& state)
{
    int server = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(server, 1) != 0
        || ::getsockname(server, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        ::close(server);
        state.SkipWithError("no loopback socket");
        return;
    }
    const std::vector<uint8_t> data(c_fileSize, 0x5A);
    for (auto _ : state) {
        // The socket is already listening, so the client can connect even before this thread
        // reaches accept. Thread start and connection are part of each timed round.
        std::thread reader([server] {
            int link = ::accept(server, nullptr, nullptr);
            uint8_t buffer[65536];
            size_t got = 0;
            // A read returns whatever has arrived, so the bytes are counted up to the full size;
            // an early end or an error leaves the loop.
            while (got < c_fileSize) {
                ssize_t n = ::read(link, buffer, sizeof buffer);
                if (n <= 0)
                    break;
                got += size_t(n);
            }
            ::close(link);
        });
        int client = ::socket(AF_INET, SOCK_STREAM, 0);
        if (::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
            ::send(client, data.data(), data.size(), MSG_NOSIGNAL);
        ::close(client);
        // The round ends when the reader has taken the last byte, not when send has merely handed
        // the data to the kernel.
        reader.join();
    }
    ::close(server);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(c_fileSize));
}
BENCHMARK(PlainTcpCopyReference)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
