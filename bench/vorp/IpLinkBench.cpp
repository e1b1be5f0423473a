// Latency of the control link over loopback, the whole panel side running:
// the device, the stack's thread and the IP transport's thread against a
// master in this process.
//   push-to-wire: a channel push on the device until its frame is read by
//   the master's socket;
//   master-to-dispatcher: the master's channel message written to its socket
//   until the device's listener hears it.
// Over TCP (URL mode) and over UDP with every message acknowledged (URL-UDP
// mode). The reference is a bare loopback socket of the same kind read by a
// thread of its own: one frame and one thread woken, which no link can beat.
//
// The panel's link is bound to "lo" and the master listens on 127.0.0.1 only;
// the URL-UDP link takes UDP port 1319 on loopback. Files the link writes go
// to a system root of the benchmark's own unless one is given.
#include "kv/KvLockPtr.h"
#include "kv/KvSem.h"
#include "kv/kvSysRoot.h"
#include "vorp/VorpBytes.h"
#include "vorp/VorpDevice.h"
#include "vorp/VorpIpTransport.h"
#include "vorp/VorpListener.h"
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

class CountingListener : public VorpListener {
public:
    void onChannelEvent(uint16_t, uint16_t, bool) override
    {
        events.fetch_add(1, std::memory_order_release);
        events.notify_all();
    }
    std::atomic<long> events { 0 };
};

// A system root of the benchmark's own, unless the caller runs it under one.
class BenchRoot {
public:
    BenchRoot()
    {
        if (kvSysRootActive())
            return;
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
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }

private:
    std::string m_root;
};

std::vector<uint8_t> frameOf(uint16_t flags, uint16_t id, uint16_t command, const std::vector<uint16_t>& words)
{
    std::vector<uint8_t> f(3 + 19 + words.size() * 2 + 1);
    uint8_t* h = f.data() + 3;
    f[0] = 2;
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

// The master's end: acknowledges whatever asks for it, counts the channel
// pushes it reads, and writes channel messages for the device.
class LoopMaster {
public:
    explicit LoopMaster(bool datagrams)
        : m_datagrams(datagrams)
    {
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_fd = ::socket(AF_INET, datagrams ? SOCK_DGRAM : SOCK_STREAM, 0);
        const int on = 1;
        ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        if (::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
            || (!datagrams && ::listen(m_fd, 1) != 0)) {
            ::close(m_fd);
            m_fd = -1;
            return;
        }
        socklen_t size = sizeof address;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &size);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~LoopMaster()
    {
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
    std::atomic<long> pushes { 0 };

    void send(const std::vector<uint8_t>& frame)
    {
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
                std::lock_guard lock(m_sendMutex);
                m_peer = from;
            }
            stream.insert(stream.end(), buffer, buffer + n);
            size_t at = 0;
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
        if (f[0] != 2 || length < 23)
            return;
        const uint8_t* h = f + 3;
        if (vorp::get16(h) & 0x0010)
            send(frameOf(0x0008, vorp::get16(h + 15), 0x0001, {}));
        const uint16_t command = vorp::get16(h + 17);
        if (command == 0x0084 || command == 0x0085) {
            pushes.fetch_add(1, std::memory_order_release);
            pushes.notify_all();
        }
    }

    bool m_datagrams;
    int m_fd = -1;
    int m_link = -1;
    uint16_t m_port = 0;
    sockaddr_in m_peer {};
    std::mutex m_sendMutex;
    std::atomic<bool> m_stop { false };
    std::thread m_thread;
};

// The panel registered with a loopback master in the given mode.
class LoopLink {
public:
    explicit LoopLink(int mode)
        : m_master(mode == VorpIpTransport::ModeUrlUdp)
    {
        if (!m_master.ok())
            return;
        setenv("P7_ETH", "lo", 1);
        m_link = std::make_unique<VorpIpTransport>("Ethernet");
        m_link->SetConnectionMode(mode);
        m_link->SetMasterURL(("127.0.0.1:" + std::to_string(m_master.port())).c_str());
        device.addListener(&listener);
        device.setOnline(true);
        device.setStack(&m_stack);
        m_stack.addTransport(m_link.get(), 50, 0);
        m_stack.start(-1);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (device.getConnectionStatus() != 4 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~LoopLink()
    {
        m_stack.stop();
        if (m_link)
            m_link->stop();
        device.setStack(nullptr);
    }

    bool registered() { return m_link && device.getConnectionStatus() == 4; }
    LoopMaster& master() { return m_master; }

    BenchRoot root;
    BenchDevice device;
    CountingListener listener;

private:
    LoopMaster m_master;
    VorpStack m_stack;
    std::unique_ptr<VorpIpTransport> m_link;
};

template <typename T> void waitPast(std::atomic<T>& counter, T seen)
{
    while (counter.load(std::memory_order_acquire) == seen)
        counter.wait(seen, std::memory_order_acquire);
}

// Ends a wait whose counter stops moving: a frame the link drops (its
// acknowledgement not seen in time on a loaded machine, the link timed out
// and re-registering) never reaches the other side, and the run must end
// with an error instead of waiting for it for ever.
template <typename T> class StallWatch {
public:
    explicit StallWatch(std::atomic<T>& counter)
        : m_counter(counter)
        , m_thread([this] { watch(); })
    {
    }
    ~StallWatch()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    StallWatch(const StallWatch&) = delete;
    StallWatch& operator=(const StallWatch&) = delete;

    bool stalled() const { return m_stalled.load(); }

private:
    void watch()
    {
        std::unique_lock lock(m_mutex);
        T last = m_counter.load();
        while (!m_wake.wait_for(lock, std::chrono::seconds(10), [this] { return m_stop; })) {
            const T now = m_counter.load();
            if (now != last) {
                last = now;
                continue;
            }
            m_stalled = true;
            m_counter.fetch_add(1, std::memory_order_release);
            m_counter.notify_all();
            return;
        }
    }

    std::atomic<T>& m_counter;
    std::atomic<bool> m_stalled { false };
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::thread m_thread;
};

void pushToWire(benchmark::State& state, int mode)
{
    LoopLink link(mode);
    if (!link.registered()) {
        state.SkipWithError("the panel did not register with the loopback master");
        return;
    }
    bool on = false;
    StallWatch watch(link.master().pushes);
    for (auto _ : state) {
        const long seen = link.master().pushes.load();
        on = !on;
        link.device.setInputChannel(1, 1, on);
        waitPast(link.master().pushes, seen);
        if (watch.stalled()) {
            state.SkipWithError("no push reached the master in 10 s: the link dropped it (see the log)");
            break;
        }
    }
}

void masterToDispatcher(benchmark::State& state, int mode)
{
    LoopLink link(mode);
    if (!link.registered()) {
        state.SkipWithError("the panel did not register with the loopback master");
        return;
    }
    uint16_t id = 0x2000;
    StallWatch watch(link.listener.events);
    for (auto _ : state) {
        const long seen = link.listener.events.load();
        link.master().send(frameOf(0, ++id, 0x0006, { c_device, 1, 1, uint16_t(id % 100 + 1) }));
        waitPast(link.listener.events, seen);
        if (watch.stalled()) {
            state.SkipWithError("no message reached the dispatcher in 10 s: the link dropped it (see the log)");
            break;
        }
    }
}

// Two ends of a bare loopback socket of the given kind: the client writes,
// the peer reads (over UDP the bound socket itself). Both send at once.
struct LoopbackPair {
    explicit LoopbackPair(int type)
    {
        server = ::socket(AF_INET, type, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t size = sizeof address;
        ::getsockname(server, reinterpret_cast<sockaddr*>(&address), &size);
        client = ::socket(AF_INET, type, 0);
        peer = server;
        if (type == SOCK_STREAM)
            ::listen(server, 1);
        ::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address);
        if (type == SOCK_STREAM) {
            peer = ::accept(server, nullptr, nullptr);
            const int on = 1;
            ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            ::setsockopt(peer, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        }
    }
    ~LoopbackPair()
    {
        ::close(client);
        if (peer != server)
            ::close(peer);
        ::close(server);
    }
    LoopbackPair(const LoopbackPair&) = delete;
    LoopbackPair& operator=(const LoopbackPair&) = delete;

    int server = -1;
    int client = -1;
    int peer = -1;
};

// The least any link costs: one frame written on a bare loopback socket of
// the given kind and read by another thread blocked in poll, which wakes the
// writer again (the master-to-dispatcher path without the protocol).
void bareLoopback(benchmark::State& state, int type)
{
    LoopbackPair sockets(type);
    const int client = sockets.client;
    const int peer = sockets.peer;
    std::atomic<long> received { 0 };
    std::atomic<bool> stop { false };
    std::thread reader([&] {
        uint8_t buffer[256];
        while (!stop) {
            pollfd p { peer, POLLIN, 0 };
            if (::poll(&p, 1, 20) > 0 && ::recv(peer, buffer, sizeof buffer, 0) > 0) {
                received.fetch_add(1, std::memory_order_release);
                received.notify_all();
            }
        }
    });
    const std::vector<uint8_t> frame = frameOf(0, 1, 0x0084, { c_device, 1, 1, 1 });
    for (auto _ : state) {
        const long seen = received.load();
        ::send(client, frame.data(), frame.size(), 0);
        waitPast(received, seen);
    }
    stop = true;
    reader.join();
}

// The push's threads without the protocol: the caller hands the frame over
// through a semaphore to a sender thread (as a device hands its queue to the
// stack's thread), which writes it on a bare loopback socket read by a thread
// blocked in poll. Acknowledged, the reader answers each frame before it
// counts it, and the sender writes the next only once a third thread has read
// that answer and woken it, as a link that waits for the master's
// acknowledgement does. What a push costs beyond this is the protocol's own
// work: the frame built, queued and checked, the locks and the log calls.
void handOffLoopback(benchmark::State& state, int type, bool acknowledged)
{
    LoopbackPair sockets(type);
    const int client = sockets.client;
    const int peer = sockets.peer;
    const std::vector<uint8_t> frame = frameOf(0x0010, 1, 0x0084, { c_device, 1, 1, 1 });
    const std::vector<uint8_t> answer = frameOf(0x0008, 1, 0x0001, {});
    KvSemPtr wake = makeKvSem(0);
    std::atomic<long> received { 0 };
    std::atomic<int> pending { 0 };
    std::atomic<bool> awaiting { false };
    std::atomic<bool> stop { false };
    std::thread sender([&] {
        while (!stop) {
            kvSemTake(wake.get(), 20);
            if (pending.load() == 0 || awaiting.load())
                continue;
            pending.fetch_sub(1);
            awaiting.store(acknowledged);
            ::send(client, frame.data(), frame.size(), MSG_NOSIGNAL);
        }
    });
    std::thread answers([&] {
        uint8_t buffer[256];
        while (acknowledged && !stop) {
            pollfd p { client, POLLIN, 0 };
            if (::poll(&p, 1, 20) > 0 && ::recv(client, buffer, sizeof buffer, 0) > 0) {
                awaiting.store(false);
                kvSemGive(wake.get());
            }
        }
    });
    std::thread reader([&] {
        uint8_t buffer[256];
        while (!stop) {
            pollfd p { peer, POLLIN, 0 };
            sockaddr_in from {};
            socklen_t fromSize = sizeof from;
            if (::poll(&p, 1, 20) <= 0
                || ::recvfrom(peer, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &fromSize) <= 0)
                continue;
            if (acknowledged)
                ::sendto(peer, answer.data(), answer.size(), MSG_NOSIGNAL,
                    type == SOCK_STREAM ? nullptr : reinterpret_cast<sockaddr*>(&from),
                    type == SOCK_STREAM ? 0 : fromSize);
            received.fetch_add(1, std::memory_order_release);
            received.notify_all();
        }
    });
    for (auto _ : state) {
        const long seen = received.load();
        pending.fetch_add(1);
        kvSemGive(wake.get());
        waitPast(received, seen);
    }
    stop = true;
    kvSemGive(wake.get());
    sender.join();
    answers.join();
    reader.join();
}

} // namespace

static void PushToWireTcp(benchmark::State& state)
{
    pushToWire(state, VorpIpTransport::ModeUrl);
}
BENCHMARK(PushToWireTcp)->UseRealTime();

static void PushToWireUdpAcknowledged(benchmark::State& state)
{
    pushToWire(state, VorpIpTransport::ModeUrlUdp);
}
BENCHMARK(PushToWireUdpAcknowledged)->UseRealTime();

static void MasterToDispatcherTcp(benchmark::State& state)
{
    masterToDispatcher(state, VorpIpTransport::ModeUrl);
}
BENCHMARK(MasterToDispatcherTcp)->UseRealTime();

static void MasterToDispatcherUdpAcknowledged(benchmark::State& state)
{
    masterToDispatcher(state, VorpIpTransport::ModeUrlUdp);
}
BENCHMARK(MasterToDispatcherUdpAcknowledged)->UseRealTime();

static void BareLoopbackTcpReference(benchmark::State& state)
{
    bareLoopback(state, SOCK_STREAM);
}
BENCHMARK(BareLoopbackTcpReference)->UseRealTime();

static void BareLoopbackUdpReference(benchmark::State& state)
{
    bareLoopback(state, SOCK_DGRAM);
}
BENCHMARK(BareLoopbackUdpReference)->UseRealTime();

static void HandOffLoopbackTcpReference(benchmark::State& state)
{
    handOffLoopback(state, SOCK_STREAM, false);
}
BENCHMARK(HandOffLoopbackTcpReference)->UseRealTime();

static void HandOffLoopbackUdpAcknowledgedReference(benchmark::State& state)
{
    handOffLoopback(state, SOCK_DGRAM, true);
}
BENCHMARK(HandOffLoopbackUdpAcknowledgedReference)->UseRealTime();

BENCHMARK_MAIN();
