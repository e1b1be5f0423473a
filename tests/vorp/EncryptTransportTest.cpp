// The encryption layer against the master's side: challenge digests and
// derived keys as Python's hashlib and OpenSSL compute them, protocol-4
// frames that the master-side codec deciphers (and the other way round), the
// result word's states, the filter of plain messages, and malformed frames.
#include "VorpLayerTransport.h"
#include "VorpMasterMessage.h"
#include "support/VorpCodecPeer.h"

#include "kv/kvRc4.h"
#include "vorp/VorpBytes.h"
#include "vorp/VorpCommand.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t c_challenge = 0x12345678;
constexpr uint16_t c_device = 25;

Bytes opensslMd5(const Bytes& data)
{
    Bytes digest(EVP_MAX_MD_SIZE);
    unsigned size = 0;
    EVP_Digest(data.data(), data.size(), digest.data(), &size, EVP_md5(), nullptr);
    // EVP_Digest needs room for the longest digest; the vector is cut afterwards to the 16 bytes
    // of MD5.
    digest.resize(size);
    return digest;
}

// RC4 as OpenSSL's legacy provider has it; none when the provider is missing.
std::optional<Bytes> opensslRc4(const Bytes& key, const Bytes& data)
{
    // Loading a provider by hand switches off OpenSSL's automatic loading of the default one, so
    // both are loaded. Being static, they are loaded once and stay for the whole run.
    static OSSL_PROVIDER* legacy = OSSL_PROVIDER_load(nullptr, "legacy");
    static OSSL_PROVIDER* standard = OSSL_PROVIDER_load(nullptr, "default");
    if (!legacy || !standard)
        return std::nullopt;
    EVP_CIPHER* rc4 = EVP_CIPHER_fetch(nullptr, "RC4", nullptr);
    if (!rc4)
        return std::nullopt;
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    Bytes out(data.size() + 16);
    int n = 0, tail = 0;
    // RC4 takes no initialization vector, and its default key length of 16 bytes is that of an MD5
    // digest. Context and cipher are freed before ok is looked at, so a failure releases them too.
    const bool ok = EVP_EncryptInit_ex2(ctx, rc4, key.data(), nullptr, nullptr) == 1
        && EVP_EncryptUpdate(ctx, out.data(), &n, data.data(), int(data.size())) == 1
        && EVP_EncryptFinal_ex(ctx, out.data() + n, &tail) == 1;
    EVP_CIPHER_CTX_free(ctx);
    EVP_CIPHER_free(rc4);
    if (!ok)
        return std::nullopt;
    out.resize(size_t(n + tail));
    return out;
}

Bytes bytesOf(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

Bytes join(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A frame of the panel's device to the master, as an IP link completes it:
// header version 2 in the flags, hop count 15.
Bytes deviceFrame(uint16_t command, const Bytes& data = { 1, 2, 3, 4, 5 })
{
    Bytes m = masterMessage(command, data, { .flags = 0x0200, .id = 0x0042, .dstDevice = 0, .system = 1 });
    // masterMessage writes the header for the other direction, so the source device at offset 10
    // and the hop count at offset 14 are set by hand. This has to happen before frameOf, whose
    // checksum covers them.
    vorp::put16(m.data() + 10, c_device);
    m[14] = 15;
    return frameOf(m);
}

// The checksum is a sum of the bytes modulo 256, so replacing the leading 2 by 4 raises it by 2:
// 0xFF becomes 0x01. The frame stays valid on the outside, whatever its payload holds.
Bytes protocolFrame(uint8_t protocol, const Bytes& payload)
{
    Bytes f = frameOf(payload);
    f[0] = protocol;
    f.back() = uint8_t(f.back() + protocol - 2);
    return f;
}

class Encrypt : public CodecTest {
protected:
    void SetUp() override
    {
        CodecTest::SetUp();
        link.setSystemNumber(1);
        link.addListener(&stack);
        link.setDataListener(&stack);
        stack.addDevice(c_device, "admin", "secret");
    }

    // The master's digest and key for the stack's credentials.
    VorpCodecPeer::Answer masterAuth(const std::string& user = "admin", const std::string& password = "secret")
    {
        return ask("auth challenge=" + std::to_string(c_challenge) + " user=" + VorpCodecPeer::hex(user)
            + " password=" + VorpCodecPeer::hex(password));
    }

    // No written frame, or more than one, gives an empty vector, which is how a test sees that a
    // challenge went unanswered.
    Bytes challenge(uint16_t id = 0x2222)
    {
        link.feed(frameOf(masterMessage(
            VorpCommand::AuthenticationChallenge_MD, { 0x12, 0x34, 0x56, 0x78 }, { .id = id, .dstDevice = c_device })));
        auto written = link.take();
        return written.size() == 1 ? written[0].bytes : Bytes {};
    }

    void result(uint16_t word)
    {
        link.feed(frameOf(masterMessage(
            VorpCommand::AuthenticationResult_MD, { uint8_t(word >> 8), uint8_t(word) }, { .dstDevice = c_device })));
        link.dispatchEvents();
    }

    // Authenticated with the given result word; the frames of the exchange are gone.
    void authenticate(uint16_t word)
    {
        // The challenge must come first: the key is derived from it and the credentials, and the
        // result word then decides whether that key is used.
        challenge();
        result(word);
        link.take();
    }

    // What the link writes for one plain frame of the device.
    Bytes sent(const Bytes& plain)
    {
        Bytes copy = plain;
        link.Transmit(copy.data(), int(copy.size()), nullptr);
        auto written = link.take();
        return written.size() == 1 ? written[0].bytes : Bytes {};
    }

    int events(int code, uintptr_t datum) { return stack.recorder.count(code, datum); }

    KeyedStack stack;
    LayerTransport<VorpEncryptTransport> link;
};

TEST_F(Encrypt, ChallengeIsAnsweredWithTheDigestOfTheBase64Credentials)
{
    const Bytes response = challenge(0x2222);
    // 41 bytes are 3 of frame head, 19 of message header, 2 of capability, 16 of digest and 1 of
    // checksum.
    ASSERT_EQ(response.size(), 41u);
    auto decoded = ask("decode frame=" + VorpCodecPeer::hex(response));
    EXPECT_EQ(decoded["name"], "AuthenticationResponse_DM");
    EXPECT_EQ(decoded.number("flags"), 0x0208);
    EXPECT_EQ(decoded.number("id"), 0x2222);
    EXPECT_EQ(decoded.number("dst_system"), 1);
    EXPECT_EQ(decoded.number("dst_device"), 0);
    EXPECT_EQ(decoded.number("src_device"), c_device);
    EXPECT_EQ(decoded.number("src_port"), 1);
    EXPECT_EQ(decoded.number("hop"), 15) << "the link writes its own hop count";
    EXPECT_EQ(decoded.number("capability"), 3);
    EXPECT_EQ(decoded["digest"], masterAuth()["digest"]);
    // The order is challenge, user, password, with both texts in Base64. The cipher key uses the
    // same order but the plain texts.
    const Bytes material = join({ { 0x12, 0x34, 0x56, 0x78 }, bytesOf("YWRtaW4="), bytesOf("c2VjcmV0") });
    EXPECT_EQ(decoded["digest"], VorpCodecPeer::hex(opensslMd5(material)));
    EXPECT_EQ(stack.records[c_device].challenge, c_challenge);
    EXPECT_EQ(stack.stores, 1);
}

TEST_F(Encrypt, ChallengeWithoutCredentialsDigestsTheChallengeAlone)
{
    // Adding the device again replaces its record with one that has no credentials. The digest
    // then covers just the four challenge bytes, and the capability drops from 3 to 2.
    stack.addDevice(c_device);
    link.setAuthenticationMode(true);
    auto decoded = ask("decode frame=" + VorpCodecPeer::hex(challenge()));
    EXPECT_EQ(decoded["digest"], VorpCodecPeer::hex(opensslMd5({ 0x12, 0x34, 0x56, 0x78 })));
    EXPECT_EQ(decoded["digest"], masterAuth("", "")["digest"]);
    EXPECT_EQ(decoded.number("capability"), 2);
}

TEST_F(Encrypt, ChallengeForADeviceWithoutARecordIsDropped)
{
    stack.records.clear();
    EXPECT_TRUE(challenge().empty());
    link.dispatchEvents();
    EXPECT_EQ(events(VorpTransportEvent::Statistics, VorpTransportEvent::MessageDropped), 1);
}

// state and stored differ for a refusal: the event names the reason, 3 or 4, while the record
// stays at 0.
struct ResultRow {
    const char* name;
    uint16_t word;
    uint32_t state; // reported in event 16
    uint32_t stored; // the record's state afterwards
    uint8_t mode;
    int growth; // bytes the next frame of the device grows by
};

class Result : public Encrypt, public ::testing::WithParamInterface<ResultRow> { };

TEST_P(Result, DecidesTheStateAndTheFrames)
{
    const ResultRow& row = GetParam();
    authenticate(row.word);
    EXPECT_EQ(events(VorpTransportEvent::AuthenticationResult, row.state), 1);
    EXPECT_EQ(stack.records[c_device].state, row.stored);
    EXPECT_EQ(events(VorpTransportEvent::Connection, VorpTransportEvent::Connected),
        row.stored == VorpEncryptData::None ? 0 : 1);
    if (row.stored != VorpEncryptData::None) {
        EXPECT_EQ(stack.records[c_device].mode, row.mode);
    }
    const Bytes plain = deviceFrame(VorpCommand::InputChannelON_DM);
    const Bytes wire = sent(plain);
    // Mode 1 adds 3 bytes of outer head, 10 of clear part and 1 of checksum, which makes 14. Mode
    // 2 has 4 more clear bytes and reaches 18.
    EXPECT_EQ(int(wire.size()) - int(plain.size()), row.growth);
    EXPECT_EQ(wire[0], row.growth ? 4 : 2);
    EXPECT_EQ(link.isEncrypting(), row.growth != 0);
}

// The word is a set of bits: 0x0001 for authenticated, 0x0002 and 0x0004 for the two ciphers.
// 0x0003 is thus 1 + 2 and 0x0005 is 1 + 4, whereas 0x0007 names both ciphers and gets neither.
// 0x8001 is refused although its lowest bit is set.
INSTANTIATE_TEST_SUITE_P(Words, Result,
    ::testing::Values(ResultRow { "AuthenticatedInClear", 0x0001, 1, 1, 0, 0 },
        ResultRow { "Arc4", 0x0003, 2, 2, 1, 14 }, ResultRow { "ExtendedArc4", 0x0005, 2, 2, 2, 18 },
        ResultRow { "NotAllowed", 0x8001, 4, 0, 0, 0 }, ResultRow { "InvalidUser", 0x0000, 3, 0, 0, 0 },
        ResultRow { "BothCiphersAtOnceStayInClear", 0x0007, 1, 1, 0, 0 }),
    [](const auto& info) { return std::string(info.param.name); });

class Cipher : public Encrypt, public ::testing::WithParamInterface<int> {
protected:
    uint16_t word() const { return GetParam() == 1 ? 0x0003 : 0x0005; }
    std::string mode() const { return std::to_string(GetParam()); }
};

TEST_P(Cipher, FramesOfThePanelDecipherOnTheMastersSide)
{
    authenticate(word());
    const std::string key = masterAuth()["key"];
    // 300 data bytes make the length use both of its bytes and run the cipher past the 256 entries
    // of its table.
    const Bytes plain = deviceFrame(VorpCommand::String_DM, Bytes(300, 'x'));
    const Bytes wire = sent(plain);
    auto opened = ask("p4-decrypt frame=" + VorpCodecPeer::hex(wire) + " key=" + key);
    EXPECT_EQ(opened["frame"], VorpCodecPeer::hex(plain)) << "checksum included, byte for byte";
    EXPECT_EQ(opened.number("system"), 1);
    EXPECT_EQ(opened.number("device"), c_device);
    EXPECT_EQ(opened["mode"], mode());
}

TEST_P(Cipher, FramesOfTheMasterReachTheStackMarkedDeciphered)
{
    authenticate(word());
    const Bytes plain = frameOf(masterMessage(VorpCommand::OutputChannelON_MD, { 0, 25, 0, 1, 0, 1, 0, 9 }));
    auto closed = ask("p4-encrypt frame=" + VorpCodecPeer::hex(plain) + " key=" + masterAuth()["key"]
        + " mode=" + mode() + " nonce=a1b2c3d4 system=1 device=0");
    link.feed(VorpCodecPeer::bytes(closed["frame"]));
    ASSERT_EQ(stack.messages.size(), 1u);
    // The first two bytes are the flags, which differ by the mark set on arrival. From there on
    // the message must equal the plain frame without its 3-byte head, its flags and its checksum,
    // hence + 5 and - 1.
    const Bytes& header = stack.messages[0];
    EXPECT_EQ(vorp::get16(header.data()) & VorpFlag::Decrypted, VorpFlag::Decrypted);
    EXPECT_EQ(Bytes(header.begin() + 2, header.end()), Bytes(plain.begin() + 5, plain.end() - 1));
}

TEST_P(Cipher, SameKeyAndNonceGiveTheSameFrame)
{
    authenticate(word());
    // With a fixed nonce the second frame equals the first if the cipher starts again from the
    // saved keyed table; a stream running on from frame to frame would differ. This is what lets a
    // frame be deciphered without the ones before it.
    link.nonce = { { 9, 8, 7, 6 } };
    const Bytes plain = deviceFrame(VorpCommand::InputChannelON_DM);
    const Bytes first = sent(plain);
    EXPECT_EQ(sent(plain), first);
    link.nonce = { { 9, 8, 7, 5 } };
    EXPECT_NE(sent(plain), first);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, Cipher, ::testing::Values(1, 2), [](const auto& info) { return info.param == 1 ? "Arc4" : "ExtendedArc4"; });

TEST_F(Encrypt, CipherIsStandardRc4UnderTheDerivedKey)
{
    authenticate(0x0003);
    const Bytes key = VorpCodecPeer::bytes(masterAuth()["key"]);
    const Bytes material = join({ { 0x12, 0x34, 0x56, 0x78 }, bytesOf("admin"), bytesOf("secret") });
    EXPECT_EQ(key, opensslMd5(material));
    // With the keyed table's own first entries as the nonce, a frame's
    // cipher is the plain RC4 stream.
    const KvRc4Context& rc4 = stack.records[c_device].rc4;
    link.nonce = { { rc4.savedS[0], rc4.savedS[1], rc4.savedS[2], rc4.savedS[3] } };
    const Bytes plain = deviceFrame(VorpCommand::String_DM, Bytes(64, 'q'));
    const Bytes wire = sent(plain);
    const auto reference = opensslRc4(key, plain);
    if (!reference)
        GTEST_SKIP() << "OpenSSL's legacy provider (RC4) is not installed";
    // The ciphered part starts after 3 bytes of head and 10 of clear part, and ends before the
    // outer checksum.
    EXPECT_EQ(Bytes(wire.begin() + 13, wire.end() - 1), *reference);
}

TEST_F(Encrypt, WhileCipheringPlainMessagesAreDropped)
{
    authenticate(0x0003);
    sent(deviceFrame(VorpCommand::InputChannelON_DM));
    ASSERT_TRUE(link.isEncrypting());
    link.dispatchEvents();
    stack.recorder.events.clear();
    link.feed(frameOf(masterMessage(VorpCommand::OutputChannelON_MD)));
    link.feed(frameOf(masterMessage(VorpCommand::OutputChannelON_MD, {}, { .flags = VorpFlag::Decrypted })));
    EXPECT_TRUE(stack.messages.empty()) << "a sender's own 0x8000 does not pass for deciphered";
    link.feed(frameOf(masterMessage(VorpCommand::BlinkMessage_MD, Bytes(10), { .flags = VorpFlag::Broadcast })));
    EXPECT_EQ(stack.messages.size(), 1u) << "broadcasts stay plain";
    link.dispatchEvents();
    EXPECT_EQ(events(VorpTransportEvent::Statistics, VorpTransportEvent::MessageDropped), 2);
    // The plain challenge has to pass the filter, or the master could not start a new
    // authentication. The answer leaves in mode 1: 41 + 14 = 55 bytes.
    EXPECT_EQ(challenge().size(), 41u + 14) << "a new challenge is answered, ciphered";
}

struct MalformedRow {
    const char* name;
    int mode;
    // Changes the plain inner frame before it is ciphered.
    void (*inner)(Bytes&);
    // Changes the protocol-4 payload after ciphering (the outer checksum is
    // written afterwards).
    void (*outer)(Bytes&);
    bool checksumCounted;
};

// Fills the side of a row that stays unchanged, so the test can call both functions without a null
// check.
void keep(Bytes&) { }

class Malformed : public Encrypt, public ::testing::WithParamInterface<MalformedRow> { };

TEST_P(Malformed, ProtocolFourFrameIsRefused)
{
    const MalformedRow& row = GetParam();
    authenticate(row.mode == 2 ? 0x0005 : 0x0003);
    Bytes inner = frameOf(masterMessage(VorpCommand::OutputChannelON_MD, { 0, 25, 0, 1, 0, 1, 0, 9 }));
    row.inner(inner);
    auto closed = ask("p4-encrypt frame=" + VorpCodecPeer::hex(inner) + " key=" + masterAuth()["key"]
        + " mode=" + std::to_string(row.mode) + " nonce=01020304 system=1 device=0");
    Bytes frame = VorpCodecPeer::bytes(closed["frame"]);
    // The payload is taken out of its frame, changed, and framed again with a correct checksum.
    // The refusal must then come from the change and not from a broken outer frame.
    Bytes payload(frame.begin() + 3, frame.end() - 1);
    row.outer(payload);
    link.dispatchEvents();
    stack.recorder.events.clear();
    link.feed(protocolFrame(4, payload));
    link.dispatchEvents();
    EXPECT_TRUE(stack.messages.empty());
    EXPECT_EQ(events(VorpTransportEvent::Statistics, VorpTransportEvent::ChecksumError), row.checksumCounted ? 1 : 0);
}

// In the payload, byte 4 is the mode and byte 5 the length of the extension, 4 in mode 1 and 8 in
// mode 2. The nonce begins at byte 6, and in mode 2 the device stands in bytes 12 and 13. The
// clear part is therefore 10 or 14 bytes: cutting to 12 breaks mode 2, and cutting to 10 leaves
// mode 1 nothing to decipher. Flipping bits in byte 7 changes the nonce, so the inner frame comes
// out as rubbish.
INSTANTIATE_TEST_SUITE_P(Frames, Malformed,
    ::testing::Values(MalformedRow { "Mode2WithExtensionOfFour", 2, keep, [](Bytes& p) { p[5] = 4; }, false },
        MalformedRow { "Mode1WithExtensionOfEight", 1, keep, [](Bytes& p) { p[5] = 8; }, false },
        MalformedRow { "UnknownMode", 1, keep, [](Bytes& p) { p[4] = 3; }, false },
        MalformedRow { "Mode2ForDevice0", 2, keep, [](Bytes& p) { p[12] = p[13] = 0; }, false },
        MalformedRow { "Mode2ForAnUnknownDevice", 2, keep, [](Bytes& p) { p[13] = 99; }, false },
        MalformedRow { "ShorterThanItsClearPart", 2, keep, [](Bytes& p) { p.resize(12); }, false },
        MalformedRow { "ShorterThanModeAndExtension", 1, keep, [](Bytes& p) { p.resize(5); }, false },
        MalformedRow { "NothingCiphered", 1, keep, [](Bytes& p) { p.resize(10); }, false },
        MalformedRow {
            "InnerLengthBeyondTheBytesDeciphered", 1, [](Bytes& f) { f.resize(f.size() - 6); }, keep, false },
        MalformedRow {
            "InnerLengthShortOfTheBytesDeciphered", 1, [](Bytes& f) { f.insert(f.end(), 6, 0); }, keep, false },
        MalformedRow { "InnerLengthHuge", 1, [](Bytes& f) { f[1] = 0xFF; }, keep, false },
        MalformedRow { "InnerChecksumWrong", 1, [](Bytes& f) { ++f.back(); }, keep, true },
        MalformedRow { "InnerNotAVorpMessage", 1,
            [](Bytes& f) {
                // 3 instead of 2 raises the sum by 1, so the checksum goes up with it; otherwise
                // this row would test the checksum again.
                f[0] = 3;
                ++f.back();
            },
            keep, false },
        MalformedRow { "InnerShorterThanAHeader", 1,
            [](Bytes& f) {
                // A correct frame around a message of 3 bytes, far short of the 19 of a header.
                f = protocolFrame(2, { 0, 1, 2 });
            },
            keep, false },
        MalformedRow { "CipheredUnderAnotherKey", 1, keep, [](Bytes& p) { p[7] ^= 0x55; }, false }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Encrypt, DeviceThatIsNotCipheringRefusesProtocolFour)
{
    // The key has been agreed and the frame is well formed, but word 0x0001 chose no cipher, so
    // the device's state alone has to refuse the frame.
    authenticate(0x0001);
    auto closed = ask("p4-encrypt frame=" + VorpCodecPeer::hex(frameOf(masterMessage(VorpCommand::PingRequest_MD)))
        + " key=" + masterAuth()["key"] + " mode=1 nonce=01020304 system=1 device=0");
    link.feed(VorpCodecPeer::bytes(closed["frame"]));
    EXPECT_TRUE(stack.messages.empty());
}

} // namespace
