/*
 * Plays prepared server bytes to the client's protocol code through an in-memory stream and checks
 * its answers, with no socket or server process. The handshake tests build a server's side with
 * RfbWireBuilder, run it through Client::open and look at the bytes written directly, the buffer's
 * state and its size. The message tests leave the handshake out: they size the buffer themselves
 * and hand single messages to parseRfbMessage. Update requests and input events are looked up in
 * the stream's queue, which is separate from the direct bytes. Expected bytes are written out in
 * full, so a changed field, order or padding shows up.
 */
#include "RecordingView.h"
#include "RfbMemoryStream.h"
#include "RfbWireBuilder.h"
#include "rfbclient/RfbBuffer.h"
#include "rfbclient/RfbProto.h"
#include "support/CategoryLogLines.h"

#include <gtest/gtest.h>
// The single-block DES calls are the plain reference here; OpenSSL 3 marks
// them deprecated only in favour of its provider interface.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <openssl/des.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The VNC response computed with OpenSSL: key bytes bit-reversed, DES-ECB.
std::vector<uint8_t> opensslResponse(const std::string& password, const uint8_t* challenge)
{
    // Zeroed first, so a password shorter than 8 characters is padded with zero bytes.
    DES_cblock key {};
    for (size_t i = 0; i < 8 && i < password.size(); ++i) {
        uint8_t c = static_cast<uint8_t>(password[i]), r = 0;
        // Mirrors the byte, bit 0 going to bit 7: 'a' is 0x61 (01100001) and becomes 0x86
        // (10000110).
        for (int b = 0; b < 8; ++b)
            r = static_cast<uint8_t>(r | (((c >> b) & 1) << (7 - b)));
        key[i] = r;
    }
    DES_key_schedule ks;
    // The unchecked call, because key bytes made from a password have arbitrary parity bits, which
    // the checking call would refuse.
    DES_set_key_unchecked(&key, &ks);
    std::vector<uint8_t> out(16);
    // The 16-byte challenge is two independent 8-byte blocks under the same key, with no chaining
    // between them.
    for (int h = 0; h < 2; ++h) {
        DES_cblock in;
        DES_cblock enciphered;
        std::memcpy(in, challenge + 8 * h, 8);
        DES_ecb_encrypt(&in, &enciphered, &ks, DES_ENCRYPT);
        std::memcpy(out.data() + 8 * h, enciphered, 8);
    }
    return out;
}

// The halves differ, so an answer that enciphers one block twice or swaps the two cannot match.
const uint8_t c_challenge[16] = { 1, 2, 3, 4, 5, 6, 7, 8, 0xF0, 0xE1, 0xD2, 0xC3, 0xB4, 0xA5, 0x96, 0x87 };

// ServerInit of a w x h desktop of the given depth, named "desk".
RfbWireBuilder& serverInit(RfbWireBuilder& b, int w = 32, int h = 16, int depth = 24)
{
    // Depth 24 is announced as 32 bits a pixel, depth 16 as 16. The maxima and shifts on the next
    // line stay the same for both.
    b.u16(w).u16(h).u8(depth > 16 ? 32 : 16).u8(depth).u8(0).u8(1);
    b.u16(255).u16(255).u16(255).u8(16).u8(8).u8(0).bytes({ 0, 0, 0 });
    return b.u32(4).text("desk");
}

struct Client {
    Client()
        : buffer("host", 5900)
    {
        // Done in the body because stream is declared after buffer and is constructed only once
        // the initializers have run.
        proto().setStream(&stream);
    }
    RfbProto& proto() { return *buffer.proto(); }
    int open(const std::vector<uint8_t>& server)
    {
        stream.setInput(server);
        return proto().openRfbConnection();
    }
    // What the client sent directly after its version answer.
    std::vector<uint8_t> afterVersion() const
    {
        const auto& d = stream.direct();
        // 12 is the length of "RFB 003.003\n"; when less was sent the result is empty instead of
        // an iterator past the end. Only the first version answer is dropped, so this fits a
        // client that was opened once.
        return d.size() < 12 ? std::vector<uint8_t>() : std::vector<uint8_t>(d.begin() + 12, d.end());
    }

    RfbBuffer buffer;
    RfbMemoryStream stream;
};

// The 20-byte SetPixelFormat message the client should send: type 0 and 3 padding bytes, 13 bytes
// of format, 3 more of padding. The narrow form is 5-6-5, with maxima 31, 63, 31 at shifts 11, 5,
// 0.
std::vector<uint8_t> pixelFormat(bool wide)
{
    RfbWireBuilder b;
    b.bytes({ 0, 0, 0, 0 });
    if (wide)
        b.u8(32).u8(24).u8(1).u8(1).u16(255).u16(255).u16(255).u8(16).u8(8).u8(0);
    else
        b.u8(16).u8(16).u8(1).u8(1).u16(31).u16(63).u16(31).u8(11).u8(5).u8(0);
    return b.bytes({ 0, 0, 0 }).get();
}

} // namespace

TEST(Proto, VersionThreeEightIsAnsweredThreeThreeAndNoneGoesStraightOn)
{
    Client c;
    c.proto().setBytesPerPixel(4);
    c.proto().setCompress(true);
    RfbWireBuilder server;
    // In protocol 3.3 the server alone picks the security type, as a 32-bit number. Type 1 needs
    // no reply, so ServerInit can follow at once.
    server.text("RFB 003.008\n").u32(1);
    serverInit(server, 40, 30);
    ASSERT_EQ(c.open(server.get()), 0);
    const auto& sent = c.stream.direct();
    ASSERT_GE(sent.size(), 12u);
    EXPECT_EQ(std::string(sent.begin(), sent.begin() + 12), "RFB 003.003\n");
    RfbWireBuilder expected;
    // In order: the shared flag, the pixel format, then SetEncodings with a count of 6 and the
    // list, where 16 is ZRLE.
    expected.u8(1).append(pixelFormat(true)).u8(2).u8(0).u16(6);
    for (int e : { 1, 16, 5, 4, 2, 0 })
        expected.u32(uint32_t(e));
    EXPECT_EQ(c.afterVersion(), expected.get());
    EXPECT_EQ(c.buffer.width(), 40);
    EXPECT_EQ(c.buffer.height(), 30);
    EXPECT_EQ(c.proto().serverName(), "desk");
}

TEST(Proto, WithoutCompressionTheEncodingsAreTwentyFourBytesWithoutZrle)
{
    Client c;
    c.proto().setBytesPerPixel(4);
    RfbWireBuilder server;
    server.text("RFB 003.003\n").u32(1);
    serverInit(server);
    ASSERT_EQ(c.open(server.get()), 0);
    const auto after = c.afterVersion();
    // One shared flag, 20 bytes of pixel format, and 4 + 5 * 4 = 24 bytes of encodings.
    ASSERT_EQ(after.size(), 1u + 20u + 24u);
    RfbWireBuilder expected;
    expected.u8(2).u8(0).u16(5);
    for (int e : { 1, 5, 4, 2, 0 })
        expected.u32(uint32_t(e));
    EXPECT_EQ(std::vector<uint8_t>(after.begin() + 21, after.end()), expected.get());
}

TEST(Proto, AShallowServerGetsTheSixteenBitFormat)
{
    Client c;
    c.proto().setBytesPerPixel(4);
    RfbWireBuilder server;
    server.text("RFB 003.003\n").u32(1);
    serverInit(server, 32, 16, 16);
    ASSERT_EQ(c.open(server.get()), 0);
    const auto after = c.afterVersion();
    ASSERT_GE(after.size(), 21u);
    EXPECT_EQ(std::vector<uint8_t>(after.begin() + 1, after.begin() + 21), pixelFormat(false));
    // The 4 asked for above is overruled, and the client's own setting drops along with the format
    // it sent.
    EXPECT_EQ(c.proto().bytesPerPixel(), 2);
}

struct Refusal {
    const char* name;
    std::vector<uint8_t> server;
};

class ProtoRefused : public ::testing::TestWithParam<Refusal> { };

// A broken or refusing handshake fails with state 3 ("Server Error").
TEST_P(ProtoRefused, HandshakeFailsWithServerError)
{
    Client c;
    EXPECT_NE(c.open(GetParam().server), 0);
    EXPECT_EQ(c.buffer.state(), RfbBuffer::c_stateServerError);
}

// ShortenedVersion and VersionWithoutLineFeed both supply the full 12 bytes, so it is their text
// that must be refused and not their length. FrameTooLarge announces 65535 * 65535 = 4294836225
// pixels, which still fits 32 unsigned bits but not a signed int.
INSTANTIATE_TEST_SUITE_P(Servers, ProtoRefused,
    ::testing::Values(Refusal { "ShortenedVersion", RfbWireBuilder().text("RFB 3.3\n").text("xxxx").get() },
        Refusal { "NoVersionAtAll", {} },
        Refusal { "VersionWithoutLineFeed", RfbWireBuilder().text("RFB 003.003 ").get() },
        Refusal { "SecurityTypeZero", RfbWireBuilder().text("RFB 003.003\n").u32(0).u32(3).text("no!").get() },
        Refusal { "UnknownSecurityType", RfbWireBuilder().text("RFB 003.003\n").u32(16).get() },
        Refusal { "ServerInitCutShort", RfbWireBuilder().text("RFB 003.003\n").u32(1).u16(32).get() },
        Refusal { "FrameTooLarge",
            [] {
                // The builder needs a name here, since serverInit takes a non-const reference and
                // a temporary cannot bind to it.
                RfbWireBuilder b;
                b.text("RFB 003.003\n").u32(1);
                return serverInit(b, 65535, 65535).get();
            }() }),
    [](const auto& info) { return std::string(info.param.name); });

struct Password {
    const char* name;
    std::string password;
};

class ProtoVncAuth : public ::testing::TestWithParam<Password> { };

// The answer equals OpenSSL's DES with the VNC key order; a password longer
// than 8 characters counts with its first 8, an empty one is 8 zero bytes.
TEST_P(ProtoVncAuth, AnswerAgreesWithOpenSslDes)
{
    Client c;
    c.proto().setPassword(GetParam().password.c_str());
    RfbWireBuilder server;
    server.text("RFB 003.003\n").u32(2);
    // The trailing 0 is the server's "accepted" result, without which ServerInit would not be due.
    server.append(std::vector<uint8_t>(c_challenge, c_challenge + 16)).u32(0);
    serverInit(server);
    CategoryLogLines lines("desktop");
    ASSERT_EQ(c.open(server.get()), 0);
    const auto after = c.afterVersion();
    ASSERT_GE(after.size(), 16u);
    EXPECT_EQ(
        std::vector<uint8_t>(after.begin(), after.begin() + 16), opensslResponse(GetParam().password, c_challenge));
    // Four characters are enough to notice a partly logged password, while a shorter piece could
    // turn up in a log line by chance.
    if (GetParam().password.size() > 3) {
        EXPECT_FALSE(lines.contains(GetParam().password.substr(0, 4))) << "the password is never logged";
    }
}

// Eight and LongerThanEight share their first 8 characters, so the same response is expected for
// both.
INSTANTIATE_TEST_SUITE_P(Passwords, ProtoVncAuth,
    ::testing::Values(Password { "Short", "abc" }, Password { "Eight", "Zx9!Qw3#" },
        Password { "LongerThanEight", "Zx9!Qw3#tail-ignored" }, Password { "Empty", "" }),
    [](const auto& info) { return std::string(info.param.name); });

// Two refused answers stop authentication with that password: the third
// attempt ends before the client answers; a new password starts afresh.
TEST(Proto, TwoFailedAnswersStopFurtherTriesUntilANewPassword)
{
    Client c;
    c.proto().setPassword("wrong");
    RfbWireBuilder refused;
    refused.text("RFB 003.003\n").u32(2).append(std::vector<uint8_t>(c_challenge, c_challenge + 16)).u32(1);
    for (int attempt = 1; attempt <= 2; ++attempt) {
        EXPECT_NE(c.open(refused.get()), 0);
        EXPECT_EQ(c.buffer.state(), RfbBuffer::c_statePassword);
        EXPECT_EQ(c.proto().authFailures(), attempt);
    }
    // The direct bytes add up over repeated opens, so an unchanged size means the third attempt
    // wrote nothing.
    const size_t sentBefore = c.stream.direct().size();
    EXPECT_NE(c.open(refused.get()), 0);
    EXPECT_EQ(c.stream.direct().size(), sentBefore) << "not even the version is answered";
    EXPECT_EQ(c.buffer.state(), RfbBuffer::c_stateServerError);

    // "Too many" fails without counting.
    c.proto().setPassword("other");
    RfbWireBuilder tooMany;
    tooMany.text("RFB 003.003\n").u32(2).append(std::vector<uint8_t>(c_challenge, c_challenge + 16)).u32(2);
    EXPECT_NE(c.open(tooMany.get()), 0);
    // Zero shows two things: the new password cleared the earlier count of 2, and result 2 did not
    // add to it.
    EXPECT_EQ(c.proto().authFailures(), 0);
}

struct Message {
    const char* name;
    std::vector<uint8_t> bytes;
    // Compared only as zero or not, so 1 stands for any failure.
    int result;
};

class ProtoMessages : public ::testing::TestWithParam<Message> { };

// Each server message is read whole (so the next one is in step) or ends the
// connection.
TEST_P(ProtoMessages, ParseResult)
{
    Client c;
    // No handshake runs here, so the frame size is set by hand. At 16 x 16, column 16 is the first
    // one outside, which RectangleOutOfFrame uses.
    c.buffer.resize(16, 16);
    c.stream.setInput(GetParam().bytes);
    const uint8_t type = GetParam().bytes.empty() ? 0 : GetParam().bytes[0];
    // Takes the type byte off the stream, because parseRfbMessage is given it separately and reads
    // on from the byte after it.
    c.stream.readBytes(std::vector<uint8_t>(1).data(), 1);
    EXPECT_EQ(c.proto().parseRfbMessage(&type) != 0, GetParam().result != 0);
    if (GetParam().result == 0) {
        // Checked only on success, as a failed message ends the connection and its leftover bytes
        // no longer matter.
        EXPECT_EQ(c.stream.left(), 0u);
    }
}

// Sizes must match the headers for a message to count as read: the colour map announces 2 entries
// of 6 bytes and carries 12. RawRectangle carries 2 bytes for its one pixel, the pixel size of a
// client that was never told another.
INSTANTIATE_TEST_SUITE_P(Types, ProtoMessages,
    ::testing::Values(Message { "EmptyUpdate", { 0, 0, 0, 0 }, 0 },
        Message { "ColourMapSkipped",
            RfbWireBuilder().u8(1).u8(0).u16(0).u16(2).append(std::vector<uint8_t>(12, 7)).get(), 0 },
        Message { "Bell", { 2 }, 0 },
        Message {
            "CutTextSkipped", RfbWireBuilder().u8(3).bytes({ 0, 0, 0 }).u32(100).text(std::string(100, 'x')).get(), 0 },
        Message { "CutTextLongerThanTheStream", RfbWireBuilder().u8(3).bytes({ 0, 0, 0 }).u32(0xFFFFFFFF).get(), 1 },
        Message { "UnknownType", { 7 }, 1 },
        Message { "EncodingThree", RfbWireBuilder().u8(0).u8(0).u16(1).rect(0, 0, 1, 1, 3).get(), 1 },
        Message { "EncodingSeventeen", RfbWireBuilder().u8(0).u8(0).u16(1).rect(0, 0, 1, 1, 17).get(), 1 },
        Message { "PseudoEncoding", RfbWireBuilder().u8(0).u8(0).u16(1).rect(0, 0, 1, 1, -239).get(), 1 },
        Message { "RawRectangle", RfbWireBuilder().u8(0).u8(0).u16(1).rect(1, 1, 1, 1, 0).u16(0xFF).get(), 0 },
        Message { "RectangleOutOfFrame", RfbWireBuilder().u8(0).u8(0).u16(1).rect(16, 0, 1, 1, 0).u32(0xFF).get(), 1 },
        // Found by the fuzz target: the length must never be read as a size.
        Message { "HugeZrleRectangleOutOfFrame",
            RfbWireBuilder().u8(0).u8(0).u16(1).rect(0xFFFF, 0xFFFD, 0xFFFF, 0xE1FF, 16).u32(0xFFFFFFFD).get(), 1 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Proto, AnUpdateWithoutRectanglesStillUpdatesTheView)
{
    Client c;
    c.buffer.resize(16, 16);
    RecordingView view;
    c.buffer.attachView(&view);
    c.buffer.fillRect(2, 2, 2, 2, 0);
    // Padding and a rectangle count of 0; the type byte is absent because it is passed by hand
    // below.
    c.stream.setInput({ 0, 0, 0 });
    const uint8_t type = 0;
    ASSERT_EQ(c.proto().parseRfbMessage(&type), 0);
    ASSERT_EQ(view.areas().size(), 2u);
    // The corners are inclusive: a 2 x 2 fill at 2,2 ends at 3,3.
    EXPECT_EQ(view.areas().back(), (GfRect { 2, 2, 3, 3 }));
    c.buffer.detachView(&view);
}

TEST(Proto, PeriodicRequestIsSkippedOnceAfterAnIncrementalOne)
{
    Client c;
    RfbWireBuilder server;
    server.text("RFB 003.003\n").u32(1);
    serverInit(server, 300, 200);
    ASSERT_EQ(c.open(server.get()), 0);
    c.proto().requestIncrementalUpdate();
    // Swallowed because of the request just before it. The skip is then used up, so the next
    // identical call does send.
    c.proto().requestUpdate(false);
    EXPECT_EQ(c.stream.queued().size(), 10u) << "the poll after a request sends nothing";
    c.proto().requestUpdate(false);
    c.proto().requestUpdate(true);
    RfbWireBuilder expected;
    expected.bytes({ 3, 1 }).u16(0).u16(0).u16(300).u16(200);
    expected.bytes({ 3, 1 }).u16(0).u16(0).u16(300).u16(200);
    // A true argument asks for the full frame, which goes out with the incremental byte at 0.
    expected.bytes({ 3, 0 }).u16(0).u16(0).u16(300).u16(200);
    EXPECT_EQ(c.stream.queued(), expected.get());
}

TEST(Proto, InputMessages)
{
    Client c;
    // Mask 5 has bits 0 and 2 set, the left and right buttons. No connection is opened first,
    // since these messages only need the queue.
    c.proto().sendPointerEvent(5, 300, 2);
    c.proto().sendKeyEvent(true, 0xFF0D);
    c.proto().sendKeyEvent(false, 0x61);
    RfbWireBuilder expected;
    expected.bytes({ 5, 5 }).u16(300).u16(2);
    // Type 4, the down flag, two padding bytes, then the X keysym in 32 bits: 0xFF0D is Return and
    // 0x61 is "a".
    expected.bytes({ 4, 1, 0, 0 }).u32(0xFF0D);
    expected.bytes({ 4, 0, 0, 0 }).u32(0x61);
    EXPECT_EQ(c.stream.queued(), expected.get());
}
