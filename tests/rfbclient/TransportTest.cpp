// What the transport sends around the protocol: the handshake's messages,
// the first full request, the receive thread's incremental requests and
// the manager's periodic poll.
#include "EngineWait.h"
#include "FakeServer.h"
#include "RfbWireBuilder.h"
#include "rfbclient/RfbBuffer.h"
#include "rfbclient/RfbProto.h"
#include "rfbclient/RfbSocketReader.h"
#include "rfbclient/RfbTcp.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <vector>

namespace {

std::vector<uint8_t> serverOf(int w, int h)
{
    RfbWireBuilder b;
    b.text("RFB 003.008\n").u32(1);
    b.u16(w).u16(h).u8(32).u8(24).u8(0).u8(1).u16(255).u16(255).u16(255).u8(16).u8(8).u8(0).bytes({ 0, 0, 0 });
    return b.u32(0).get();
}

std::vector<uint8_t> request(bool incremental, int w, int h)
{
    return RfbWireBuilder().u8(3).u8(incremental ? 1 : 0).u16(0).u16(0).u16(w).u16(h).get();
}

// The bytes after the handshake (version 12, ClientInit 1, SetPixelFormat
// 20, SetEncodings 24 without ZRLE).
std::vector<uint8_t> afterHandshake(FakeServer& server)
{
    const auto all = server.received();
    return all.size() < 57 ? std::vector<uint8_t>() : std::vector<uint8_t>(all.begin() + 57, all.end());
}

bool waitForBytes(FakeServer& server, size_t count)
{
    return eventually([&] { return afterHandshake(server).size() >= count; }, std::chrono::milliseconds(10000));
}

} // namespace

TEST(Transport, HandshakeThenAFullRequestThenOneIncrementalAfterEveryMessage)
{
    FakeServer server(serverOf(100, 50));
    RfbBuffer b("127.0.0.1", server.port());
    b.proto()->setBytesPerPixel(4);
    b.connect();
    ASSERT_TRUE(waitForState(b, RfbBuffer::c_stateConnected));
    ASSERT_TRUE(waitForBytes(server, 10));
    EXPECT_EQ(afterHandshake(server), request(false, 100, 50));
    server.send({ 2, 2 }); // two bells
    ASSERT_TRUE(waitForBytes(server, 30));
    RfbWireBuilder expected;
    expected.append(request(false, 100, 50)).append(request(true, 100, 50)).append(request(true, 100, 50));
    EXPECT_EQ(afterHandshake(server), expected.get());
}

TEST(Transport, PausedUpdatesSendNoRequestsAndResumingSendsOne)
{
    FakeServer server(serverOf(20, 10));
    RfbBuffer b("127.0.0.1", server.port());
    b.connect();
    ASSERT_TRUE(waitForState(b, RfbBuffer::c_stateConnected));
    ASSERT_TRUE(waitForBytes(server, 10));
    b.tcp()->pauseUpdates();
    b.tcp()->pollUpdate();
    const unsigned before = b.tcp()->messagesRead();
    server.send({ 2 });
    ASSERT_TRUE(eventually([&] { return b.tcp()->messagesRead() > before; }, std::chrono::milliseconds(10000)));
    // Input still goes out while updates are paused.
    b.proto()->sendKeyEvent(true, 0x61);
    ASSERT_TRUE(waitForBytes(server, 18));
    b.tcp()->resumeUpdates();
    ASSERT_TRUE(waitForBytes(server, 28));
    RfbWireBuilder expected;
    expected.append(request(false, 20, 10)).bytes({ 4, 1, 0, 0 }).u32(0x61).append(request(true, 20, 10));
    EXPECT_EQ(afterHandshake(server), expected.get());
}

// The periodic poll skips one cycle after the receive thread's request and
// otherwise asks for an incremental update.
TEST(Transport, PeriodicPollAfterTheReceiveThreadsRequest)
{
    FakeServer server(serverOf(20, 10));
    RfbBuffer b("127.0.0.1", server.port());
    b.connect();
    ASSERT_TRUE(waitForState(b, RfbBuffer::c_stateConnected));
    server.send({ 2 });
    ASSERT_TRUE(waitForBytes(server, 20));
    b.tcp()->pollUpdate(); // skipped: the bell's request came since
    b.tcp()->pollUpdate(); // sent
    ASSERT_TRUE(waitForBytes(server, 30));
    RfbWireBuilder expected;
    expected.append(request(false, 20, 10)).append(request(true, 20, 10)).append(request(true, 20, 10));
    EXPECT_EQ(afterHandshake(server), expected.get());
}

// A key, a pointer move and a poll while the connection is down are not
// sent once it is up: the first bytes after the handshake are the full
// request, then only what was sent since.
TEST(Transport, MessagesQueuedWhileDownAreDropped)
{
    FakeServer server(serverOf(20, 10));
    RfbBuffer b("127.0.0.1", server.port());
    b.proto()->sendKeyEvent(true, 0x61);
    b.proto()->sendPointerEvent(1, 2, 3);
    b.tcp()->pollUpdate();
    EXPECT_TRUE(b.tcp()->hasError());
    EXPECT_EQ(b.state(), RfbBuffer::c_stateNone);
    b.connect();
    ASSERT_TRUE(waitForState(b, RfbBuffer::c_stateConnected));
    b.proto()->sendKeyEvent(false, 0x62); // a marker: everything before it has arrived
    ASSERT_TRUE(waitForBytes(server, 18));
    RfbWireBuilder expected;
    expected.append(request(false, 20, 10)).bytes({ 4, 0, 0, 0 }).u32(0x62);
    EXPECT_EQ(afterHandshake(server), expected.get());
}

// A read that the connection cuts short tells how many bytes came, across
// the receive buffer and a read straight into the destination; the rest is
// zeros and every later read has none.
TEST(SocketReader, CountedReadTellsHowManyBytesCameBeforeTheEnd)
{
    for (const int sent : { 5, RfbSocketReader::c_bufferSize + 300 }) {
        int fds[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        const std::vector<uint8_t> bytes(size_t(sent), 0x5A);
        ASSERT_EQ(::write(fds[1], bytes.data(), bytes.size()), ssize_t(sent));
        ::close(fds[1]);
        char pipeText[RfbSocketReader::c_pipeTextSize + 1] = {};
        RfbSocketReader reader;
        reader.reset(fds[0], -1, pipeText);
        uint8_t first = 0;
        ASSERT_EQ(reader.readCounted(&first, 1), 1);
        std::vector<uint8_t> out(size_t(sent) + 40, 0xFF);
        EXPECT_EQ(reader.readCounted(out.data(), int(out.size())), sent - 1) << sent;
        EXPECT_EQ(out[size_t(sent) - 2], 0x5A);
        EXPECT_EQ(out[size_t(sent) - 1], 0) << "what did not come is zeros";
        EXPECT_TRUE(reader.failed());
        EXPECT_EQ(reader.readCounted(out.data(), 4), 0);
        ::close(fds[0]);
    }
}
