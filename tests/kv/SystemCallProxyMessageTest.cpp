/*
 * Encodes proxy messages, decodes the bytes again and compares both sides, then looks at single
 * fields. A table row supplies a maker and a decoder; the test encodes what the maker builds,
 * hands the decoder the bytes behind the header and encodes the result a second time. Comparing
 * bytes with bytes also covers fields that are not read one by one. The field tests add what a
 * round trip does not show: a code that is cut, and answers that end early.
 */
#include "kv/SystemCallProxyMessageAck.h"
#include "kv/SystemCallProxyMessageGeneric.h"
#include "kv/SystemCallProxyMessageNetwork.h"
#include "kv/SystemCallProxyMessageTools.h"
#include "support/KvTestUtil.h"

#include <functional>
#include <memory>
#include <vector>

namespace {

// The buffer is sized by getLength(), so encode() must write exactly that many bytes; a different
// return value fails the test here, at the source.
std::vector<uint8_t> encoded(const SystemCallProxyMessage& m)
{
    std::vector<uint8_t> bytes(m.getLength());
    EXPECT_EQ(m.encode(bytes.data()), m.getLength());
    return bytes;
}

using Decoder = std::function<std::unique_ptr<SystemCallProxyMessage>(uint32_t, const uint8_t*)>;

// Wraps the decoding constructor of M in a common signature, so that unrelated message types fit
// into one table column.
template <class M> Decoder decoderOf()
{
    return [](uint32_t length, const uint8_t* payload) { return std::make_unique<M>(length, payload); };
}

struct RoundTripRow {
    const char* name;
    std::function<std::unique_ptr<SystemCallProxyMessage>()> make;
    // Takes the length of the whole message, header included, but a pointer to the bytes after the
    // header.
    Decoder decode;
    bool wantsAck;
};

inline void PrintTo(const RoundTripRow& row, std::ostream* os)
{
    *os << row.name;
}

} // namespace

class ProxyMessage : public ::testing::TestWithParam<RoundTripRow> { };

// The helper's side reads back what this side writes.
TEST_P(ProxyMessage, DecodesWhatItEncodes)
{
    auto sent = GetParam().make();
    std::vector<uint8_t> bytes = encoded(*sent);
    // The header is 8 bytes. For IfUp with "eth0" the length passed is 12 while the pointer stands
    // on the 4 bytes of the name; passing 4 as the length would break the decoder's count.
    auto received = GetParam().decode(static_cast<uint32_t>(bytes.size()), bytes.data() + 8);
    EXPECT_EQ(received->type(), sent->type());
    EXPECT_EQ(received->wantsAck(), GetParam().wantsAck);
    EXPECT_EQ(sent->wantsAck(), GetParam().wantsAck);
    // Equal bytes mean that no field was lost or altered on the way, whatever the type holds.
    EXPECT_EQ(encoded(*received), bytes);
}

// The rows that expect no answer are IfRestart, GenericAsync and Ack itself; a sender that waited
// after one of these would run out its limit.
INSTANTIATE_TEST_SUITE_P(Types, ProxyMessage,
    ::testing::Values(RoundTripRow { "IfUp", [] { return std::make_unique<SystemCallProxyMessageIfUp>("eth0"); },
                          decoderOf<SystemCallProxyMessageIfUp>(), true },
        RoundTripRow { "IfDown", [] { return std::make_unique<SystemCallProxyMessageIfDown>("eth0"); },
            decoderOf<SystemCallProxyMessageIfDown>(), true },
        RoundTripRow { "IfRestart", [] { return std::make_unique<SystemCallProxyMessageIfRestart>("eth0"); },
            decoderOf<SystemCallProxyMessageIfRestart>(), false },
        RoundTripRow { "WirelessRestartLink",
            [] { return std::make_unique<SystemCallProxyMessageWirelessRestartLink>(); },
            decoderOf<SystemCallProxyMessageWirelessRestartLink>(), true },
        RoundTripRow { "Loadkeys", [] { return std::make_unique<SystemCallProxyMessageLoadkeys>("a b"); },
            decoderOf<SystemCallProxyMessageLoadkeys>(), true },
        RoundTripRow { "Radio", [] { return std::make_unique<SystemCallProxyMessageRadio>("US", "wlan0"); },
            decoderOf<SystemCallProxyMessageRadio>(), true },
        RoundTripRow { "Miniunzip", [] { return std::make_unique<SystemCallProxyMessageMiniunzip>("fw.zip"); },
            decoderOf<SystemCallProxyMessageMiniunzip>(), true },
        RoundTripRow { "Roaming", [] { return std::make_unique<SystemCallProxyMessageRoaming>(2, "wlan0"); },
            decoderOf<SystemCallProxyMessageRoaming>(), true },
        RoundTripRow { "GenericAsync", [] { return std::make_unique<SystemCallProxyMessageGenericAsync>("ls /"); },
            decoderOf<SystemCallProxyMessageGenericAsync>(), false },
        RoundTripRow { "GenericSync", [] { return std::make_unique<SystemCallProxyMessageGenericSync>("ls /"); },
            decoderOf<SystemCallProxyMessageGenericSync>(), true },
        RoundTripRow { "GenericNoShellSync",
            [] { return std::make_unique<SystemCallProxyMessageGenericNoShellSync>("/bin/ping -c 1 x", 10, 5); },
            decoderOf<SystemCallProxyMessageGenericNoShellSync>(), true },
        RoundTripRow { "Ack", [] { return std::make_unique<SystemCallProxyMessageAck>(10, -3, 2); },
            decoderOf<SystemCallProxyMessageAck>(), false }),
    RowName());

TEST(ProxyMessageFields, DecodersTakeTheirFields)
{
    // The 8 characters are cut to 6 when the message is built, so the bytes already carry the
    // short code and the interface name still starts where the decoder looks for it.
    SystemCallProxyMessageRadio radio("1F2A3B4C", "wlan0");
    EXPECT_EQ(radio.code(), "1F2A3B") << "cut at 6";
    std::vector<uint8_t> bytes = encoded(radio);
    SystemCallProxyMessageRadio radioBack(static_cast<uint32_t>(bytes.size()), bytes.data() + 8);
    EXPECT_EQ(radioBack.code(), "1F2A3B");
    EXPECT_EQ(radioBack.interfaceName(), "wlan0");

    SystemCallProxyMessageGenericNoShellSync noShell("/bin/true", 7, 9);
    EXPECT_TRUE(noShell.hasFd());
    EXPECT_EQ(noShell.fd(), 9);
    bytes = encoded(noShell);
    SystemCallProxyMessageGenericNoShellSync noShellBack(static_cast<uint32_t>(bytes.size()), bytes.data() + 8);
    EXPECT_EQ(noShellBack.command(), "/bin/true");
    EXPECT_EQ(noShellBack.timeoutSeconds(), 7u);
    EXPECT_EQ(encoded(noShellBack), bytes) << "the sender's descriptor goes back as it came";
    // A descriptor of -1 stands for none.
    EXPECT_FALSE(SystemCallProxyMessageGenericNoShellSync("/bin/true", 7, -1).hasFd());
}

TEST(ProxyMessageFields, ShortAckIsTakenFieldByField)
{
    // Three little-endian fields of 4 bytes: request 10, error code 0xFFFFFFFD, which is -3 as a
    // signed number, and errno 2. With the header that makes the full length of 20.
    const uint8_t payload[12] = { 10, 0, 0, 0, 0xFD, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0 };
    SystemCallProxyMessageAck full(20, payload);
    EXPECT_EQ(full.msgAcked(), 10u);
    EXPECT_EQ(full.errorCode(), -3);
    EXPECT_EQ(full.errnoValue(), 2);
    // Length 16 leaves 8 bytes of payload: request and error code are read, errno stays 0 although
    // the array goes on with a 2.
    SystemCallProxyMessageAck noErrno(16, payload);
    EXPECT_EQ(noErrno.errorCode(), -3);
    EXPECT_EQ(noErrno.errnoValue(), 0);
    SystemCallProxyMessageAck onlyRequest(12, payload);
    EXPECT_EQ(onlyRequest.errorCode(), 0);
    // One byte of payload is less than a field, so even the request number stays 0 instead of
    // becoming 10.
    SystemCallProxyMessageAck nothing(9, payload);
    EXPECT_EQ(nothing.msgAcked(), 0u);
}
