// Threads that send through ZTSIP_MsgSend while the poll thread runs the
// stack: the one stack lock keeps the dialog lists, timers and the send queue
// consistent. Built once more under ThreadSanitizer.
#include "SipStackFixture.h"
#include "support/Eventually.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

sockaddr_in loopback(uint16_t port)
{
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// The peer's UDP socket on a free port; with a TCP listener on the same port
// number when asked (a port taken for TCP makes the next free one be tried).
class Sink {
public:
    explicit Sink(bool tcp)
    {
        for (int attempt = 0; attempt < 20 && !ready(); ++attempt)
            open(tcp);
    }
    ~Sink() { close(); }
    bool ready() const { return m_fd >= 0 && (!m_tcp || m_listener >= 0); }
    uint16_t port() const { return m_port; }
    int fd() const { return m_fd; }
    int listener() const { return m_listener; }

private:
    void open(bool tcp)
    {
        close();
        m_tcp = tcp;
        m_fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a = loopback(0);
        socklen_t len = sizeof a;
        if (::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0
            || ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            return close();
        m_port = ntohs(a.sin_port);
        // Room for every request at once, however late the peer reads: the
        // clock stands still, so a datagram lost is never sent again.
        const int room = 8 << 20;
        if (::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUFFORCE, &room, sizeof room) != 0)
            ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &room, sizeof room);
        if (!tcp)
            return;
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        const int on = 1;
        ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        a = loopback(m_port);
        if (::bind(m_listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(m_listener, 4) != 0)
            close();
    }
    void close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (m_listener >= 0)
            ::close(m_listener);
        m_fd = m_listener = -1;
    }

    bool m_tcp = false;
    int m_fd = -1;
    int m_listener = -1;
    uint16_t m_port = 0;
};

// The requests the peer has read, and a wait until there are so many.
class RequestCount {
public:
    void add(const char* message)
    {
        if (std::strncmp(message, "OPTIONS ", 8) != 0 && std::strncmp(message, "MESSAGE ", 8) != 0)
            return; // the stack's answers to the peer's own requests
        std::lock_guard lock(m_mutex);
        ++m_count;
        m_changed.notify_all();
    }
    // False only when the bound of a hang passes first.
    bool waitFor(int count)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, scaledDeadline(std::chrono::seconds(60)), [&] { return m_count >= count; });
    }
    int count()
    {
        std::lock_guard lock(m_mutex);
        return m_count;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_count = 0;
};

class SipSenderStress : public ::testing::TestWithParam<uint32_t> { };

TEST_P(SipSenderStress, SendersAndThePollThreadShareTheStack)
{
    const bool tcp = GetParam() == 2;
    // The clock stands still: no transaction's timer ends a dialog, nor sends
    // a request twice, however long a loaded machine makes the test.
    SipStack::drive(1000000);
    SipStack stack(GetParam());
    ASSERT_TRUE(stack.ok());
    // Over TCP the senders' requests share one connection to the sink, on
    // the sink's own port.
    Sink sink(tcp);
    ASSERT_TRUE(sink.ready());
    std::atomic<bool> stop { false };
    RequestCount received;
    std::thread poller([&] {
        while (!stop.load()) {
            ZTSIP_StackPoll();
            std::this_thread::yield();
        }
    });
    // The sink reads what the senders send and puts requests of its own to
    // the stack, so the poll thread has receive work too.
    std::thread peer([&] {
        char buf[4096];
        const sockaddr_in to = loopback(stack.port());
        int n = 0;
        int conn = -1;
        std::string stream;
        while (!stop.load()) {
            if (tcp) {
                if (conn < 0) {
                    pollfd p { sink.listener(), POLLIN, 0 };
                    if (::poll(&p, 1, 10) > 0)
                        conn = ::accept(sink.listener(), nullptr, nullptr);
                } else {
                    pollfd p { conn, POLLIN, 0 };
                    ssize_t got = ::poll(&p, 1, 10) > 0 ? ::recv(conn, buf, sizeof buf, 0) : 0;
                    if (got > 0)
                        stream.append(buf, (size_t)got);
                    for (size_t at; (at = stream.find("\r\n\r\n")) != std::string::npos;) {
                        received.add(stream.c_str());
                        stream.erase(0, at + 4);
                    }
                }
            } else {
                pollfd p { sink.fd(), POLLIN, 0 };
                if (::poll(&p, 1, 10) > 0) {
                    for (ssize_t got; (got = ::recv(sink.fd(), buf, sizeof buf - 1, MSG_DONTWAIT)) > 0;) {
                        buf[got] = 0;
                        received.add(buf);
                    }
                }
            }
            std::string bye = "BYE sip:panel@127.0.0.1 SIP/2.0\r\nVia: SIP/2.0/UDP 127.0.0.1:"
                + std::to_string(sink.port()) + ";branch=z9hG4bKst" + std::to_string(n)
                + ";rport\r\nFrom: <sip:s@127.0.0.1>;tag=s\r\nTo: <sip:panel@127.0.0.1>;tag=x\r\nCall-ID: stress-"
                + std::to_string(n) + "\r\nCSeq: 1 BYE\r\nContent-Length: 0\r\n\r\n";
            ++n;
            ::sendto(sink.fd(), bye.data(), bye.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
        }
        if (conn >= 0)
            ::close(conn);
    });
    const int senders = 4, each = 150;
    std::atomic<int> failed { 0 };
    std::vector<std::thread> threads;
    std::string uri = "sip:sink@127.0.0.1:" + std::to_string(sink.port());
    for (int t = 0; t < senders; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < each; ++i)
                if (stack.sendRequest(i % 3 ? ZTSIP_METHOD_OPTIONS : ZTSIP_METHOD_MESSAGE, uri) != 0)
                    ++failed;
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_TRUE(received.waitFor(senders * each));
    stop = true;
    poller.join();
    peer.join();
    EXPECT_EQ(failed.load(), 0);
    EXPECT_EQ(received.count(), senders * each) << "each request once";
    EXPECT_GE(stack.service()->dialog_count, senders * each) << "each request waits on its own dialog";
}

INSTANTIATE_TEST_SUITE_P(Transports, SipSenderStress, ::testing::Values(1u, 2u),
    [](const ::testing::TestParamInfo<uint32_t>& i) { return i.param == 2 ? "Tcp" : "Udp"; });

} // namespace
