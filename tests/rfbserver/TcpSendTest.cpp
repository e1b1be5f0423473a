#include "rfbserver/SrfbTcp.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <thread>
#include <vector>

namespace {

// A socket pair with a small send buffer (so sends come back partial) whose
// far end a thread reads to the end. A stuck send gives up after 10 s.
struct Pair {
    int fds[2] = { -1, -1 };
    std::vector<uint8_t> received;
    std::thread reader;

    Pair()
    {
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        int size = 4096;
        setsockopt(fds[0], SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
        timeval limit { 10, 0 };
        setsockopt(fds[0], SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    }
    void startReading()
    {
        reader = std::thread([this] {
            uint8_t buf[1000];
            ssize_t n;
            while ((n = ::read(fds[1], buf, sizeof buf)) > 0)
                received.insert(received.end(), buf, buf + n);
        });
    }
    ~Pair()
    {
        if (reader.joinable())
            reader.join();
        ::close(fds[1]);
    }
};

// More pieces than one system call takes, of uneven sizes, through a socket
// that takes a few KiB at a time: the bytes arrive whole and in order.
TEST(SrfbTcpSend, PiecesArriveWholeAndInOrder)
{
    std::vector<uint8_t> data;
    std::vector<size_t> sizes;
    for (int i = 0; i < IOV_MAX + 500; ++i) {
        const size_t n = (i * 37) % 700 + (i % 5 == 0 ? 0 : 1);
        sizes.push_back(n);
        for (size_t k = 0; k < n; ++k)
            data.push_back(static_cast<uint8_t>(i * 7 + k));
    }
    std::vector<iovec> pieces;
    size_t at = 0;
    for (size_t n : sizes) {
        pieces.push_back({ data.data() + at, n });
        at += n;
    }
    const std::vector<iovec> given = pieces;

    Pair pair;
    pair.startReading();
    {
        SrfbTcp tcp(pair.fds[0], nullptr, {}, {});
        tcp.sendPieces(pieces.data(), static_cast<int>(pieces.size()));
        EXPECT_EQ(tcp.error(), 0);
        EXPECT_EQ(tcp.bytesSent(), data.size());
    } // the socket is shut down: the reader sees the end
    pair.reader.join();
    EXPECT_EQ(pair.received, data);
    for (size_t i = 0; i < pieces.size(); ++i)
        ASSERT_TRUE(pieces[i].iov_base == given[i].iov_base && pieces[i].iov_len == given[i].iov_len);
}

// Inside an update, sends collected past the stage's size, one larger than
// the stage and a list of pieces all keep their order; sends of another
// thread go out at once.
TEST(SrfbTcpSend, AnUpdatesSendsArriveInOrder)
{
    std::vector<uint8_t> data;
    for (size_t i = 0; i < 3 * SrfbTcp::c_StageBytes; ++i)
        data.push_back(static_cast<uint8_t>(i * 13 + i / 251));
    Pair pair;
    pair.startReading();
    {
        SrfbTcp tcp(pair.fds[0], nullptr, {}, {});
        std::thread([&] { tcp.sendBytes(data.data(), 5); }).join();
        tcp.beginUpdate();
        size_t at = 5;
        for (uint32_t n = 1; at + n < SrfbTcp::c_StageBytes + 3000; at += n, n = n * 3 % 1021 + 1)
            tcp.sendBytes(data.data() + at, n);
        const iovec pieces[2] = { { data.data() + at, 40 }, { data.data() + at + 40, 700 } };
        tcp.sendPieces(pieces, 2);
        at += 740;
        tcp.sendBytes(data.data() + at, 9);
        at += 9;
        tcp.sendBytes(data.data() + at, SrfbTcp::c_StageBytes);
        at += SrfbTcp::c_StageBytes;
        tcp.sendBytes(data.data() + at, 100);
        at += 100;
        tcp.endUpdate();
        data.resize(at);
        EXPECT_EQ(tcp.error(), 0);
        EXPECT_EQ(tcp.bytesSent(), data.size());
    }
    pair.reader.join();
    EXPECT_EQ(pair.received, data);
}

// A client gone before the update: a send error, no signal, nothing more sent.
TEST(SrfbTcpSend, PeerGoneIsASendError)
{
    Pair pair;
    ::close(pair.fds[1]);
    pair.fds[1] = -1;
    std::vector<uint8_t> data(100000, 0x5A);
    const iovec pieces[2] = { { data.data(), 16 }, { data.data() + 16, data.size() - 16 } };
    SrfbTcp tcp(pair.fds[0], nullptr, {}, {});
    tcp.sendPieces(pieces, 2);
    EXPECT_EQ(tcp.error(), SrfbTcp::c_ErrorSend);
    const uint32_t counted = tcp.bytesSent();
    tcp.sendPieces(pieces, 2);
    EXPECT_EQ(tcp.bytesSent(), counted);
}

} // namespace
