// Threads that send through ZTSIP_MsgSend while the poll thread runs the
// stack: the one stack lock keeps the dialog lists, timers and the send queue
// consistent. Built once more under ThreadSanitizer.
#include "SipStackFixture.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

class Sink {
public:
    Sink()
    {
        m_fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
        timeval tv { 0, 20000 };
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    }
    ~Sink() { ::close(m_fd); }
    uint16_t port() const { return m_port; }
    int fd() const { return m_fd; }

private:
    int m_fd;
    uint16_t m_port;
};

class SipSenderStress : public ::testing::TestWithParam<uint32_t> { };

TEST_P(SipSenderStress, SendersAndThePollThreadShareTheStack)
{
    const bool tcp = GetParam() == 2;
    SipStack stack(GetParam());
    ASSERT_TRUE(stack.ok());
    Sink sink;
    // Over TCP the senders' requests share one connection to the sink, on
    // the sink's own port.
    int listener = -1;
    if (tcp) {
        listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_port = htons(sink.port());
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        ::listen(listener, 4);
    }
    std::atomic<bool> stop { false };
    std::atomic<int> received { 0 };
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
        sockaddr_in to {};
        to.sin_family = AF_INET;
        to.sin_port = htons(stack.port());
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int n = 0;
        int conn = -1;
        std::string stream;
        while (!stop.load()) {
            if (tcp) {
                if (conn < 0) {
                    pollfd p { listener, POLLIN, 0 };
                    if (::poll(&p, 1, 10) > 0)
                        conn = ::accept(listener, nullptr, nullptr);
                } else {
                    pollfd p { conn, POLLIN, 0 };
                    ssize_t got = ::poll(&p, 1, 10) > 0 ? ::recv(conn, buf, sizeof buf, 0) : 0;
                    if (got > 0)
                        stream.append(buf, (size_t)got);
                    for (size_t at; (at = stream.find("\r\n\r\n")) != std::string::npos;) {
                        stream.erase(0, at + 4);
                        ++received;
                    }
                }
            } else if (::recv(sink.fd(), buf, sizeof buf, 0) > 0) {
                ++received;
            }
            std::string bye = "BYE sip:panel@127.0.0.1 SIP/2.0\r\nVia: SIP/2.0/UDP 127.0.0.1:"
                + std::to_string(sink.port()) + ";branch=z9hG4bKst" + std::to_string(n)
                + ";rport\r\nFrom: <sip:s@127.0.0.1>;tag=s\r\nTo: <sip:panel@127.0.0.1>;tag=x\r\nCall-ID: stress-"
                + std::to_string(n) + "\r\nCSeq: 1 BYE\r\nContent-Length: 0\r\n\r\n";
            ++n;
            ::sendto(sink.fd(), bye.data(), bye.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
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
    for (int i = 0; i < 500 && received.load() < senders * each; ++i)
        usleep(10000);
    stop = true;
    poller.join();
    peer.join();
    if (listener >= 0)
        ::close(listener);
    EXPECT_EQ(failed.load(), 0);
    EXPECT_GE(received.load(), senders * each);
    EXPECT_GE(stack.service()->dialog_count, senders * each) << "each request waits on its own dialog";
}

INSTANTIATE_TEST_SUITE_P(Transports, SipSenderStress, ::testing::Values(1u, 2u),
    [](const ::testing::TestParamInfo<uint32_t>& i) { return i.param == 2 ? "Tcp" : "Udp"; });

} // namespace
