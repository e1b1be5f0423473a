/*
 * Plays scripted client bytes to SrfbProto and checks what it sends back and what it asks of its
 * host. ScriptedConnection supplies the input and records the output, FakeHost records the calls,
 * and Proto ties both to a screen. Tests of the handshake call Connect, which consumes the
 * version, any password response and the client's init byte; parseAll then feeds the remaining
 * messages one by one. Tests of input or pixel-format messages skip the handshake and parse from
 * the first byte. Since all messages share one byte stream, a message that reads too few or too
 * many bytes also upsets those after it.
 */
#include "RfbTestScreen.h"
#include "rfbserver/SrfbProto.h"
#include "support/CategoryLogLines.h"

#include "event/KeyboardEvent.h"

#include <gtest/gtest.h>
// The single-block DES calls are the plain reference here; OpenSSL 3 marks
// them deprecated only in favour of its provider interface.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <openssl/des.h>

#include <cstring>
#include <string>
#include <vector>

using namespace rfbtest;

namespace {

// A client's bytes played to the protocol, and what the protocol sent.
class ScriptedConnection : public SrfbConnection {
public:
    // Past the end of the script the bytes read as zero and the error is set, so a handler that
    // asks for too much ends normally and the test sees it in error.
    uint8_t* readBytes(uint8_t* buf, int n) override
    {
        for (int i = 0; i < n; ++i) {
            if (pos < input.size()) {
                buf[i] = input[pos++];
            } else {
                buf[i] = 0;
                // The first error is kept, here and in setError, so a later one can't hide the
                // cause.
                error = error ? error : 1;
            }
        }
        return buf;
    }
    bool hasError() const override { return error != 0; }
    // Resets the count but keeps the recorded bytes; a test that wants a fresh record clears
    // sink.bytes itself.
    void clearBytesSent() override { sink.sent = 0; }
    void sendBytes(const void* buf, uint32_t len) override { sink.sendBytes(buf, len); }
    uint32_t bytesSent() const override { return sink.sent; }
    void setError(int code) override { error = error ? error : code; }

    void add(std::initializer_list<uint8_t> bytes) { input.insert(input.end(), bytes); }
    // Takes text such as the version line. A literal converted to a string stops at its first zero
    // byte, so binary messages use the list form above.
    void add(const std::string& s) { input.insert(input.end(), s.begin(), s.end()); }

    std::vector<uint8_t> input;
    size_t pos = 0;
    int error = 0;
    RecordingSink sink;
};

struct Pointer {
    int type, x, y, buttons;
    bool operator==(const Pointer&) const = default;
};

// Stands in for the program around the protocol: fixed answers for its questions, and a record of
// each request, event and copier call. It also notes the state of the update flag at the moment of
// a call, which can't be seen afterwards.
class FakeHost : public SrfbProtoHost {
public:
    GfString password() const override { return pass; }
    GfString desktopName() const override { return "Panel"; }
    void screenSize(int& w, int& h) const override { w = 800, h = 480; }
    // The same bytes on every call (0x30, 0x37, 0x3E and so on), so a test can call it again to
    // learn the challenge that the protocol will send.
    void randomBytes(uint8_t* out, int n) override
    {
        for (int i = 0; i < n; ++i)
            out[i] = static_cast<uint8_t>(0x30 + i * 7);
    }
    void copierSetColorMode(const rfbColorMode& m) override { modes.push_back(m); }
    void copierRequest(const GfRect& r, bool incremental) override
    {
        requests.push_back({ r, incremental });
        // Read during the call, to show whether the flag was already up when the region was handed
        // over. The pointer is null until Proto::make has run.
        flagSetWhenStored.push_back(proto && proto->updateRequested());
    }
    void copierWake() override { flagSetWhenWoken.push_back(proto && proto->updateRequested()); }
    void copierStart() override { ++starts; }
    void pointerEvent(int type, int x, int y, int buttons) override { pointers.push_back({ type, x, y, buttons }); }
    // The event belongs to the host from here on: its fields are copied for the comparison, then
    // it is deleted.
    void postKeyEvent(KeyboardEvent* event) override
    {
        keys.push_back({ event->getType(), event->getKeyCode(), event->getCharacter(), event->getModifiers() });
        delete event;
    }
    void activity() override { ++activities; }

    GfString pass;
    std::vector<rfbColorMode> modes;
    std::vector<std::pair<GfRect, bool>> requests;
    const SrfbProto* proto = nullptr;
    std::vector<bool> flagSetWhenStored;
    std::vector<bool> flagSetWhenWoken;
    int starts = 0;
    std::vector<Pointer> pointers;
    struct Key {
        Event::EventType type;
        uint32_t code;
        uint8_t character, modifiers;
        bool operator==(const Key&) const = default;
    };
    std::vector<Key> keys;
    int activities = 0;
};

// The VNC response computed with OpenSSL: key bytes bit-reversed, DES-ECB.
std::vector<uint8_t> opensslResponse(const std::string& password, const uint8_t* challenge)
{
    // Starts as zeros, so a short password is padded with zero bytes, and characters after the
    // eighth are ignored.
    DES_cblock key {};
    for (size_t i = 0; i < 8 && i < password.size(); ++i) {
        uint8_t c = static_cast<uint8_t>(password[i]), r = 0;
        // Moves bit b to bit 7 - b: 's', 0x73 or 01110011, becomes 11001110, 0xCE.
        for (int b = 0; b < 8; ++b)
            r = static_cast<uint8_t>(r | (((c >> b) & 1) << (7 - b)));
        key[i] = r;
    }
    DES_key_schedule ks;
    // The unchecked call, because password bytes needn't have the odd parity of a DES key.
    DES_set_key_unchecked(&key, &ks);
    std::vector<uint8_t> out(16);
    // The 16-byte challenge is two blocks of eight, each enciphered by itself with the same key.
    for (int h = 0; h < 2; ++h) {
        DES_cblock in;
        DES_cblock enciphered;
        std::memcpy(in, challenge + 8 * h, 8);
        DES_ecb_encrypt(&in, &enciphered, &ks, DES_ENCRYPT);
        std::memcpy(out.data() + 8 * h, enciphered, 8);
    }
    return out;
}

// The connection, host and screen are declared before the protocol that points to them, so they
// are destroyed after it.
struct Proto {
    ScriptedConnection conn;
    FakeHost host;
    ConvertedScreen screen { 800, 480 };
    std::unique_ptr<SrfbProto> proto;

    // Separate from construction so that a test can set the host's password first.
    void make()
    {
        proto = std::make_unique<SrfbProto>(&conn, &screen, &host);
        host.proto = proto.get();
    }
    // Runs every scripted message after the handshake.
    void parseAll()
    {
        // Goes on until the script is used up, whatever a message returns. After Connect it starts
        // where the handshake stopped reading.
        while (conn.pos < conn.input.size()) {
            uint8_t type;
            conn.readBytes(&type, 1);
            proto->parseSrfbMessage(&type);
        }
    }
};

struct VersionRow {
    const char* name;
    const char* version;
    bool accepted;
};

class ProtoVersion : public testing::TestWithParam<VersionRow> { };

TEST_P(ProtoVersion, IsJudgedPerCharacter)
{
    Proto p;
    p.make();
    // Exactly the 12 bytes of a version message. The byte added next is the client's init message,
    // its shared flag.
    p.conn.add(std::string(GetParam().version, 12));
    p.conn.add({ 1 });
    EXPECT_EQ(p.proto->Connect() == 0, GetParam().accepted);
    // The copier is started once, even when the version is refused.
    EXPECT_EQ(p.host.starts, 1);
    const std::vector<uint8_t> sent = p.conn.sink.bytes;
    ASSERT_GE(sent.size(), 12u);
    // The server offers 3.3 whatever the client answers, so clients of 3.7 and 3.8 are served by
    // the 3.3 handshake.
    EXPECT_EQ(std::string(sent.begin(), sent.begin() + 12), "RFB 003.003\n");
    // A refused version gets no security type.
    EXPECT_EQ(sent.size() == 12, !GetParam().accepted);
}

INSTANTIATE_TEST_SUITE_P(Rows, ProtoVersion,
    testing::Values(VersionRow { "v3_3", "RFB 003.003\n", true }, VersionRow { "v3_7", "RFB 003.007\n", true },
        VersionRow { "v3_8", "RFB 003.008\n", true }, VersionRow { "v3_2", "RFB 003.002\n", false },
        VersionRow { "v4_0", "RFB 004.000\n", false }, VersionRow { "notRfb", "RFX 003.003\n", false },
        VersionRow { "noLineFeed", "RFB 003.003 ", false }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SrfbProto, NoPasswordSendsSecurityNoneAndTheServerInit)
{
    Proto p;
    p.make();
    p.conn.add("RFB 003.008\n");
    p.conn.add({ 1 });
    ASSERT_EQ(p.proto->Connect(), 0);
    const std::vector<uint8_t>& s = p.conn.sink.bytes;
    // 12 bytes of version, 4 of security type, 24 of server init and 5 of name. In the 3.3
    // handshake the server names the type itself in a 32-bit word: 1 is none, 2 the password
    // challenge.
    ASSERT_EQ(s.size(), 12u + 4 + 24 + 5);
    EXPECT_EQ(std::vector<uint8_t>(s.begin() + 12, s.begin() + 16), (std::vector<uint8_t> { 0, 0, 0, 1 }));
    // Width 0x0320 = 800, height 0x01E0 = 480, 16 bits, depth 16, big-endian, true colour, maxima
    // 31, 63 and 31, shifts 11, 5 and 0, three bytes of padding, and the name's length 5.
    const std::vector<uint8_t> init { 3, 0x20, 1, 0xE0, 16, 16, 1, 1, 0, 31, 0, 63, 0, 31, 11, 5, 0, 0, 0, 0, 0, 0, 0,
        5 };
    EXPECT_EQ(std::vector<uint8_t>(s.begin() + 16, s.begin() + 40), init);
    EXPECT_EQ(std::string(s.begin() + 40, s.end()), "Panel");
    ASSERT_EQ(p.host.modes.size(), 1u);
    // Connect gives the copier the server's own format before the client asks for one. Red goes
    // from 8 bits to 5, hence a right shift of 3.
    EXPECT_EQ(p.host.modes[0].redRightShift, 3u);
}

struct AuthRow {
    const char* name;
    const char* password;
    const char* typed;
    bool accepted;
};

class ProtoAuth : public testing::TestWithParam<AuthRow> { };

// The response a client computes with OpenSSL's DES is accepted exactly when
// the first eight characters agree.
TEST_P(ProtoAuth, AgreesWithOpenSslDes)
{
    Proto p;
    // Must be set before Connect, which chooses between no security and the challenge by it.
    p.host.pass = GetParam().password;
    p.make();
    p.conn.add("RFB 003.003\n");
    uint8_t challenge[16];
    p.host.randomBytes(challenge, 16);
    const std::vector<uint8_t> response = opensslResponse(GetParam().typed, challenge);
    p.conn.input.insert(p.conn.input.end(), response.begin(), response.end());
    p.conn.add({ 1 });
    EXPECT_EQ(p.proto->Connect() == 0, GetParam().accepted);
    const std::vector<uint8_t>& s = p.conn.sink.bytes;
    // Version 12, security type 4 and challenge 16, then the 4-byte result, whose last byte is at
    // index 35: 0 for accepted, 1 for refused.
    ASSERT_GE(s.size(), 12u + 20 + 4);
    EXPECT_EQ(std::vector<uint8_t>(s.begin() + 12, s.begin() + 16), (std::vector<uint8_t> { 0, 0, 0, 2 }));
    EXPECT_EQ(0, memcmp(&s[16], challenge, 16));
    EXPECT_EQ(s[35], GetParam().accepted ? 0 : 1);
}

// The wrong password differs in the case of its last letter alone. eightBits has characters above
// 0x7F, whose top bit must survive the bit reversal.
INSTANTIATE_TEST_SUITE_P(Rows, ProtoAuth,
    testing::Values(AuthRow { "right", "secret", "secret", true }, AuthRow { "wrong", "secret", "secreT", false },
        AuthRow { "longCountsEight", "abcdefghXYZ", "abcdefgh", true },
        AuthRow { "eightBits", "\xE9t\xE9", "\xE9t\xE9", true }),
    [](const auto& info) { return std::string(info.param.name); });

// Each inner list is sent as one SetEncodings message, in order; expected is the encoding number
// of the update that follows.
struct EncodingRow {
    const char* name;
    std::vector<std::vector<int32_t>> lists;
    int32_t expected;
};

class ProtoEncodings : public testing::TestWithParam<EncodingRow> { };

TEST_P(ProtoEncodings, ChooseTheEncoder)
{
    Proto p;
    p.make();
    p.conn.add("RFB 003.003\n");
    p.conn.add({ 1 });
    ASSERT_EQ(p.proto->Connect(), 0);
    for (const auto& list : GetParam().lists) {
        // Type 2, padding and a 16-bit count whose high byte is fixed at 0, so a list may have up
        // to 255 entries. Each entry follows as a big-endian word; -256 goes out as FF FF FF 00.
        p.conn.add({ 2, 0, 0, static_cast<uint8_t>(list.size()) });
        for (int32_t e : list)
            p.conn.add({ static_cast<uint8_t>(e >> 24), static_cast<uint8_t>(e >> 16), static_cast<uint8_t>(e >> 8),
                static_cast<uint8_t>(e) });
    }
    p.parseAll();
    // The screen must be in the format the protocol settled on, or the encoder would refuse it.
    p.screen.convert(p.proto->colorMode());
    // Drops the handshake's bytes, so that index 15 is the last byte of the rectangle's encoding
    // number.
    p.conn.sink.bytes.clear();
    p.proto->sendUpdate({ 0, 0, 15, 15 });
    ASSERT_GE(p.conn.sink.bytes.size(), 16u);
    EXPECT_EQ(p.conn.sink.bytes[15], GetParam().expected);
    EXPECT_EQ(p.conn.error, 0);
}

// The first known number in a list wins: 7 is passed over, and 5 beats the later 16. A list of
// just 0 leaves an earlier hextile choice alone. With eleven entries, any left unread would be
// taken for message types and the ZRLE list after them would be lost.
INSTANTIATE_TEST_SUITE_P(Rows, ProtoEncodings,
    testing::Values(EncodingRow { "minus256ThenHextile", { { -256, 5 } }, 5 },
        EncodingRow { "firstKnownWins", { { 7, 5, 16, 0 } }, 5 }, EncodingRow { "zrle", { { 16, 5 } }, 16 },
        EncodingRow { "noneKnownIsRaw", { { 1, 2 } }, 0 }, EncodingRow { "laterZrleSwitches", { { 5 }, { 16 } }, 16 },
        EncodingRow { "laterRawKeepsHextile", { { 5 }, { 0 } }, 5 },
        EncodingRow { "elevenEntriesConsumed", { { 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 5 }, { 16 } }, 16 }),
    [](const auto& info) { return std::string(info.param.name); });

// The copier answers a request once it sees the flag: the region it clips to,
// and for a full request the queued region, are stored before the flag is set.
TEST(SrfbProto, UpdateRequestStoresItsRegionBeforeTheFlag)
{
    Proto p;
    p.make();
    p.conn.add("RFB 003.003\n");
    p.conn.add({ 1 });
    ASSERT_EQ(p.proto->Connect(), 0);
    // A full request: x 10, y 20, width 100, height 50. With inclusive edges the right is 10 + 100
    // - 1 = 109 and the bottom 20 + 50 - 1 = 69.
    p.conn.add({ 3, 0, 0, 10, 0, 20, 0, 100, 0, 50 });
    p.parseAll();
    p.proto->clearUpdateRequested(); // the copier answered
    // An incremental request for the whole screen: 3, 32 is 800 and 1, 224 is 480. The flag had to
    // be cleared first, or it would still be up from the first request when this region is stored.
    p.conn.add({ 3, 1, 0, 0, 0, 0, 3, 32, 1, 224 });
    p.parseAll();
    ASSERT_EQ(p.host.requests.size(), 2u);
    EXPECT_EQ(p.host.requests[0].first, (GfRect { 10, 20, 109, 69 }));
    EXPECT_FALSE(p.host.requests[0].second);
    EXPECT_EQ(p.host.requests[1].first, (GfRect { 0, 0, 799, 479 }));
    EXPECT_TRUE(p.host.requests[1].second);
    // Down while the region is stored, up by the time the copier is woken, for full and
    // incremental requests alike.
    EXPECT_EQ(p.host.flagSetWhenStored, (std::vector<bool> { false, false }));
    EXPECT_EQ(p.host.flagSetWhenWoken, (std::vector<bool> { true, true }));
}

TEST(SrfbProto, EmptyEncodingListIsLoggedToo)
{
    CategoryLogLines lines("desktop");
    Proto p;
    p.make();
    p.conn.add("RFB 003.003\n");
    p.conn.add({ 1 });
    ASSERT_EQ(p.proto->Connect(), 0);
    p.conn.add({ 2, 0, 0, 0 });
    p.parseAll();
    EXPECT_TRUE(lines.contains("ParseEncode count=0 "));
    EXPECT_EQ(p.conn.error, 0);
}

TEST(SrfbProto, PointerMessagesBecomePanelEvents)
{
    Proto p;
    p.make();
    p.conn.add({ 5, 1, 0, 10, 0, 20 }); // left press
    p.conn.add({ 5, 1, 0, 10, 0, 20 }); // repeat: nothing
    p.conn.add({ 5, 1, 0, 11, 0, 21 }); // move held
    p.conn.add({ 5, 0, 0, 11, 0, 21 }); // release
    p.conn.add({ 5, 2, 0, 11, 0, 21 }); // middle
    p.conn.add({ 5, 0, 0, 11, 0, 21 });
    p.conn.add({ 5, 4, 0, 11, 0, 21 }); // right
    p.parseAll();
    // Types 2, 4 and 8 are press, release and move. The client's middle button is 2 and its right
    // one 4, while the panel has them the other way round. Seven messages give six events, and the
    // repeated one doesn't count as activity either.
    const std::vector<Pointer> expected { { 2, 10, 20, 1 }, { 8, 11, 21, 1 }, { 4, 11, 21, 0 }, { 2, 11, 21, 4 },
        { 4, 11, 21, 0 }, { 2, 11, 21, 2 } };
    EXPECT_EQ(p.host.pointers, expected);
    EXPECT_EQ(p.host.activities, 6);
}

TEST(SrfbProto, KeysCutTextAndUnknownTypes)
{
    Proto p;
    p.make();
    p.conn.add({ 4, 1, 0, 0, 0, 0, 0xFF, 0x0D }); // Return
    p.conn.add({ 4, 1, 0, 0, 0, 0, 0xFF, 0xE1 }); // left Shift
    p.conn.add({ 4, 1, 0, 0, 0, 0, 0, 0x41 }); // 'A'
    p.conn.add({ 4, 1, 0, 0, 0, 0, 0, 0x21 }); // '!'
    p.conn.add({ 4, 0, 0, 0, 0, 0, 0xFF, 0xE1 }); // left Shift up
    p.conn.add({ 4, 1, 0, 0, 0, 0, 0, 0x61 }); // 'a'
    p.conn.add({ 4, 0, 0, 0, 0, 0, 0xFF, 0xC8 }); // F11 up
    p.conn.add({ 4, 1, 0, 0, 0, 0, 0xFF, 0x8D }); // keypad Enter: unknown
    // Cut text of 0x03E8 = 1000 bytes. They must all be read and dropped, or each 'x' would be
    // parsed as a message type.
    p.conn.add({ 6, 0, 0, 0, 0, 0, 0x03, 0xE8 });
    p.conn.add(std::string(1000, 'x'));
    p.conn.add({ 9 }); // unknown type, skipped
    p.conn.add({ 3, 1, 0, 1, 0, 2, 0, 30, 0, 40 }); // incremental request
    p.parseAll();
    constexpr Event::EventType D = Event::KeyDown, U = Event::KeyUp;
    // Key code, character and modifiers: 255 stands for no character, and 0x02 is set from the
    // Shift press itself until its release. 'A' and 'a' share key code 30 and differ in the
    // character. The keypad Enter leaves no entry.
    const std::vector<FakeHost::Key> keys { { D, 28, 255, 0 }, { D, 42, 255, 0x02 }, { D, 30, 'A', 0x02 },
        { D, 2, '!', 0x02 }, { U, 42, 255, 0 }, { D, 30, 'a', 0 }, { U, 87, 255, 0 } };
    EXPECT_EQ(p.host.keys, keys);
    ASSERT_EQ(p.host.requests.size(), 1u);
    // The request is understood as sent, which shows that the cut text and the unknown type before
    // it used up exactly their own bytes.
    EXPECT_EQ(p.host.requests[0].first, (GfRect { 1, 2, 30, 41 }));
    EXPECT_TRUE(p.host.requests[0].second);
    EXPECT_TRUE(p.proto->updateRequested());
    EXPECT_EQ(p.conn.error, 0);
}

TEST(SrfbProto, SetPixelFormatDerivesTheColourMode)
{
    Proto p;
    p.make();
    // 32 bits, depth 24, little-endian, true colour, maxima 255, shifts 16, 8 and 0. An 8-bit
    // channel loses no bits, so its right shift is 0.
    p.conn.add({ 0, 0, 0, 0, 32, 24, 0, 1, 0, 255, 0, 255, 0, 255, 16, 8, 0, 0, 0, 0 });
    p.conn.add({ 0, 0, 0, 0, 8, 8, 0, 0, 0, 7, 0, 7, 0, 3, 0, 3, 6, 0, 0, 0 }); // colour map: no updates
    p.parseAll();
    ASSERT_EQ(p.host.modes.size(), 2u);
    EXPECT_EQ(p.host.modes[0].bitsPerPixel, 32u);
    EXPECT_EQ(p.host.modes[0].redRightShift, 0u);
    EXPECT_EQ(p.host.modes[0].redShift, 16u);
    // Without the true-colour flag the mode has no usable pixel size: it yields zero bytes per
    // pixel although the message said 8 bits.
    EXPECT_EQ(rfbBytesPerPixel(p.host.modes[1].bitsPerPixel), 0u);
}

} // namespace
