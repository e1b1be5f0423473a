/*
 * Checks an SDP parser and its writer by round trips, by fixed output texts and by tables of error
 * codes. The parser fills a record whose text fields are offset and length pairs into the input,
 * so that text has to stay alive, and the writer must be given the same text again. Media records
 * come from the parser on the heap and are freed by SdpHolder; tests that fill in a record by hand
 * keep it on the stack and use no holder. Several tests parse the written text once more, because
 * whatever the writer produces must stay within the limits of the reader.
 */
#include "sip/ztsdp.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Owns the media records that a parse allocates. Unused entries are null from the start, and free
// ignores null. It must not be copied, or both copies would free the same records.
struct SdpHolder {
    ztsdp_parms sdp {};
    ~SdpHolder()
    {
        for (ztsdp_media* m : sdp.media)
            free(m);
    }
};

// Resolves a reference against the text it was parsed from; any other text gives wrong characters.
// A reference of length 0 gives "".
std::string str(const std::string& text, const ztsdp_ref& r)
{
    return text.substr(r.offset, r.length);
}

// Lines and attributes stand in the order the writer uses, so the round trip can be compared byte
// for byte.
const std::string c_local = "v=0\r\n"
                            "o=- 1804289383 1804289383 IN IP4 192.0.2.10\r\n"
                            "s=-\r\n"
                            "c=IN IP4 192.0.2.10\r\n"
                            "t=0 0\r\n"
                            "m=audio 50002 RTP/AVP 0 101\r\n"
                            "c=IN IP4 192.0.2.10\r\n"
                            "a=rtpmap:0 PCMU/8000\r\n"
                            "a=rtpmap:101 telephone-event/8000\r\n"
                            "a=fmtp:101 0-15\r\n"
                            "a=ptime:20\r\n";

// Writes the record back to text; text must be the one its references point into. An error gives
// "" and its code through result, and output longer than 1024 bytes counts as one.
std::string rebuild(const ztsdp_parms& sdp, const std::string& text, int* result = nullptr)
{
    char out[1024];
    uint32_t len = 0;
    int r = ztsdp_build(&sdp, text.data(), out, &len, sizeof out);
    if (result)
        *result = r;
    return r ? "" : std::string(out, len);
}

TEST(SipSdp, LocalDescriptionRoundTrips)
{
    SdpHolder h;
    ASSERT_EQ(ztsdp_parse(c_local.data(), (uint32_t)c_local.size(), &h.sdp), 0);
    EXPECT_EQ(str(c_local, h.sdp.origin_user), "-");
    EXPECT_EQ(h.sdp.session_id, 1804289383);
    EXPECT_EQ(str(c_local, h.sdp.conn_addr), "192.0.2.10");
    ASSERT_EQ(h.sdp.media_count, 1);
    const ztsdp_media* m = h.sdp.media[0];
    EXPECT_EQ(m->port, 50002);
    EXPECT_EQ(m->format_count, 2);
    // formats, enc_name, clock_rate and fmtp run in parallel: index 1 is payload 101 in each of
    // them.
    EXPECT_EQ(m->formats[1], 101);
    EXPECT_EQ(str(c_local, m->enc_name[1]), "telephone-event");
    EXPECT_EQ(m->clock_rate[1], 8000u);
    EXPECT_EQ(str(c_local, m->fmtp[1]), "0-15");
    EXPECT_EQ(m->ptime, 20);
    EXPECT_EQ(rebuild(h.sdp, c_local), c_local);
}

TEST(SipSdp, FullDescriptionRoundTrips)
{
    // Uses almost every line type at both levels, again in the writer's order. The unknown
    // attribute x-custom has to survive as well.
    const std::string text = "v=0\r\n"
                             "o=alice 2890844526 2890842807 IN IP6 2001:db8::1\r\n"
                             "s=Session\r\n"
                             "i=A talk\r\n"
                             "u=http://example.com/s\r\n"
                             "e=a@example.com\r\n"
                             "p=+1-555\r\n"
                             "c=IN IP4 224.2.17.12/127\r\n"
                             "b=CT:128\r\n"
                             "t=0 0\r\n"
                             "r=604800 3600 0 90000\r\n"
                             "z=2882844526 -1h\r\n"
                             "k=prompt\r\n"
                             "a=recvonly\r\n"
                             "m=audio 49170/2 RTP/AVP 0 8 96\r\n"
                             "i=voice\r\n"
                             "c=IN IP4 192.0.2.1\r\n"
                             "b=AS:64\r\n"
                             "k=clear:x\r\n"
                             "a=sendonly\r\n"
                             "a=rtpmap:0 PCMU/8000\r\n"
                             "a=rtpmap:8 PCMA/8000\r\n"
                             "a=rtpmap:96 opus/48000/2\r\n"
                             "a=ptime:20\r\n"
                             "a=x-custom:1\r\n"
                             "m=video 51372 RTP/SAVP 31\r\n"
                             "a=rtpmap:31 H261/90000\r\n";
    SdpHolder h;
    ASSERT_EQ(ztsdp_parse(text.data(), (uint32_t)text.size(), &h.sdp), 0);
    EXPECT_EQ(h.sdp.media[0]->port_count, 2);
    // Payload 96 is third on the media line, hence index 2; "2" is what follows the second slash
    // of "opus/48000/2".
    EXPECT_EQ(str(text, h.sdp.media[0]->enc_params[2]), "2");
    // 3 stands for sendonly here, and transport 1 below for RTP/SAVP.
    EXPECT_EQ(h.sdp.media[0]->direction, 3u);
    EXPECT_EQ(h.sdp.media[1]->transport, 1u);
    EXPECT_EQ(rebuild(h.sdp, text), text);
}

// Fills in a record by hand, without a parse. Payloads 8 and 10 have fixed meanings and get their
// names, rates and channels from the writer; 96 has none, so its line carries the number alone.
TEST(SipSdp, WriterFillsStaticNamesAndFixedOrder)
{
    const std::string text = "8.8.8.8";
    ztsdp_media m {};
    m.port = 4000;
    m.format_count = 3;
    m.formats[0] = 8;
    m.formats[1] = 96;
    m.formats[2] = 10;
    m.direction = 3;
    m.ptime = 30;
    // The length comes first and the offset second: 7 characters from 0, the whole of text.
    m.conn_addr = ztsdp_ref { 7, 0 };
    ztsdp_parms sdp {};
    sdp.media_count = 1;
    // m lives on the stack, so the record is a plain ztsdp_parms: SdpHolder would pass the address
    // to free.
    sdp.media[0] = &m;
    EXPECT_EQ(rebuild(sdp, text),
        "v=0\r\no=- 0 0 IN IP4 \r\nt=0 0\r\n"
        "m=audio 4000 RTP/AVP 8 96 10\r\n"
        "c=IN IP4 8.8.8.8\r\n"
        "a=sendonly\r\n"
        "a=rtpmap:8 PCMA/8000\r\n"
        "a=rtpmap:96\r\n"
        "a=rtpmap:10 L16/44100/2\r\n"
        "a=ptime:20\r\n");
}

TEST(SipSdp, ParserKeepsAttributesAndOtherMedia)
{
    const std::string text = "v=0\r\no=- 1 1 IN IP4 h\r\ns=-\r\nb=AS:1\r\nc=IN IP4 h\r\nt=0 0\r\n"
                             "m=application 9 TCP x\r\na=fmtp:x\r\n";
    SdpHolder h;
    // "x" is no payload number of the line: fmtp refers to payload 0.
    EXPECT_EQ(ztsdp_parse(text.data(), (uint32_t)text.size(), &h.sdp), 0);
    EXPECT_EQ(h.sdp.media[0]->type, 5u);
    EXPECT_EQ(h.sdp.media[0]->transport, 3u);
    EXPECT_EQ(str(text, h.sdp.bw_modifier), "AS");
}

struct TransportRow {
    const char* name;
    const char* token;
    uint32_t transport;
};

// GoogleTest finds this by the argument's type and uses it to print a row; otherwise it would show
// the bytes of the struct.
void PrintTo(const TransportRow& row, std::ostream* os)
{
    *os << row.name;
}

class SipSdpTransport : public ::testing::TestWithParam<TransportRow> { };

// The transport token is known by its leading characters: a profile that
// extends one (the feedback profiles) counts as the one it extends.
TEST_P(SipSdpTransport, KnownByItsLeadingCharacters)
{
    const std::string text
        = std::string("v=0\r\no=- 1 1 IN IP4 h\r\ns=-\r\nt=0 0\r\nm=audio 9 ") + GetParam().token + " 0\r\n";
    SdpHolder h;
    ASSERT_EQ(ztsdp_parse(text.data(), (uint32_t)text.size(), &h.sdp), 0);
    ASSERT_EQ(h.sdp.media_count, 1);
    EXPECT_EQ(h.sdp.media[0]->transport, GetParam().transport);
}

// RTP/AVP and RTP/SAVP part at the fifth character, so neither is a leading part of the other and
// the order of comparison does not matter between them.
INSTANTIATE_TEST_SUITE_P(Rows, SipSdpTransport,
    ::testing::Values(TransportRow { "Avp", "RTP/AVP", 0 }, TransportRow { "Avpf", "RTP/AVPF", 0 },
        TransportRow { "Savp", "RTP/SAVP", 1 }, TransportRow { "Savpf", "RTP/SAVPF", 1 },
        TransportRow { "Udp", "udp", 2 }, TransportRow { "Tcp", "TCP", 3 }),
    [](const ::testing::TestParamInfo<TransportRow>& i) { return i.param.name; });

// Result 0 does not mean that a description was found. A caller has to look at media_count as
// well.
TEST(SipSdp, EmptyOrNonSdpTextIsAnEmptyDescription)
{
    SdpHolder h;
    EXPECT_EQ(ztsdp_parse("", 0, &h.sdp), 0);
    EXPECT_EQ(ztsdp_parse("hello", 5, &h.sdp), 0);
    EXPECT_EQ(h.sdp.media_count, 0);
}

struct ParseErrorRow {
    const char* name;
    std::string text;
    int code;
};

// A valid beginning up to the session name, so the code a row expects comes from the lines it
// adds. It has to be defined before c_media and the row tables, which are built from it when the
// program starts.
const std::string c_head = "v=0\r\no=- 1 1 IN IP4 h\r\ns=-\r\n";
// Goes on to a media line that lists payload 0 alone. Lines added after it belong to the media,
// and a mapping for any other payload is an error.
const std::string c_media = c_head + "t=0 0\r\nm=audio 1 RTP/AVP 0\r\n";

std::string repeat(const std::string& line, int n)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += line;
    return s;
}

class SipSdpParseError : public ::testing::TestWithParam<ParseErrorRow> { };

TEST_P(SipSdpParseError, Code)
{
    // A parse can fail after it has allocated media, as with the fifth media line; the holder
    // frees those too.
    SdpHolder h;
    const std::string& text = GetParam().text;
    EXPECT_EQ(ztsdp_parse(text.data(), (uint32_t)text.size(), &h.sdp), GetParam().code);
}

// Each row breaks one rule, and the same mistake has different codes for the session and for a
// media: address type IPX gives 30 and 42. A type of the wrong length is told apart from an
// unknown one, so IPV4 gives 23. The rows also fix the limits: four media, two emails, two phones,
// sixteen attributes and tokens below 130 characters. In FmtpTooLong each token of 100 passes but
// the three together do not. Payload types passed over in one media line are not excused in the
// next.
INSTANTIATE_TEST_SUITE_P(Codes, SipSdpParseError,
    ::testing::Values(ParseErrorRow { "FifthMedia", c_head + repeat("m=audio 1 RTP/AVP 0\r\n", 5), 1 },
        ParseErrorRow { "LastLineNotEnded", c_head + "t=0 0", 2 },
        ParseErrorRow { "VersionNotFirst", "o=- 1 1 IN IP4 h\r\n", 3 },
        ParseErrorRow { "VersionTokens", "v=0 1\r\n", 4 }, ParseErrorRow { "VersionOne", "v=1\r\n", 5 },
        ParseErrorRow { "SessionNameBeforeOrigin", "v=0\r\ns=-\r\no=- 1 1 IN IP4 h\r\n", 6 },
        ParseErrorRow { "OriginTokens", "v=0\r\no=- 1 1 IN IP4\r\n", 7 },
        ParseErrorRow { "OriginAddressType", "v=0\r\no=- 1 1 IN IPX h\r\n", 8 },
        ParseErrorRow { "SessionNameAfterInfo", "v=0\r\no=- 1 1 IN IP4 h\r\ni=x\r\ns=-\r\n", 9 },
        ParseErrorRow { "TokenTooLong", c_head + "u=" + std::string(130, 'u') + "\r\n", 10 },
        ParseErrorRow { "InfoAfterUri", c_head + "u=x\r\ni=y\r\n", 11 },
        ParseErrorRow { "UriAfterEmail", c_head + "e=a@b\r\nu=x\r\n", 13 },
        ParseErrorRow { "UriTokens", c_head + "u=a b\r\n", 14 },
        ParseErrorRow { "EmailAfterPhone", c_head + "p=1\r\ne=a@b\r\n", 15 },
        ParseErrorRow { "EmailTokens", c_head + "e=a b\r\n", 16 },
        ParseErrorRow { "ThirdEmail", c_head + repeat("e=a@b\r\n", 3), 17 },
        ParseErrorRow { "PhoneAfterConnection", c_head + "c=IN IP4 h\r\np=1\r\n", 18 },
        ParseErrorRow { "PhoneTokens", c_head + "p=1 2\r\n", 19 },
        ParseErrorRow { "ThirdPhone", c_head + repeat("p=1\r\n", 3), 20 },
        ParseErrorRow { "SecondConnection", c_head + "c=IN IP4 h\r\nc=IN IP4 h\r\n", 21 },
        ParseErrorRow { "ConnectionTokens", c_head + "c=IN IP4\r\n", 22 },
        ParseErrorRow { "ConnectionTypeLength", c_head + "c=IN IPV4 h\r\n", 23 },
        ParseErrorRow { "BandwidthAfterTime", c_head + "t=0 0\r\nb=AS:1\r\n", 24 },
        ParseErrorRow { "BandwidthTokens", c_head + "b=AS:1 x\r\n", 25 },
        ParseErrorRow { "BandwidthNoColon", c_head + "b=AS\r\n", 26 },
        ParseErrorRow { "TimeAfterRepeat", c_head + "t=0 0\r\nr=1\r\nt=0 0\r\n", 27 },
        ParseErrorRow { "TimeTokens", c_head + "t=0\r\n", 28 },
        ParseErrorRow { "RepeatAfterZone", c_head + "t=0 0\r\nz=1\r\nr=1\r\n", 29 },
        ParseErrorRow { "ConnectionType", c_head + "c=IN IPX h\r\n", 30 },
        ParseErrorRow { "ZoneAfterKey", c_head + "t=0 0\r\nk=x\r\nz=1\r\n", 31 },
        ParseErrorRow { "KeyAfterAttribute", c_head + "t=0 0\r\na=x\r\nk=x\r\n", 33 },
        ParseErrorRow { "KeyTokens", c_head + "k=a b\r\n", 34 },
        ParseErrorRow { "SeventeenAttributes", c_head + repeat("a=x\r\n", 17), 37 },
        ParseErrorRow { "MediaFirst", "m=audio 1 RTP/AVP 0\r\n", 38 },
        ParseErrorRow { "MediaTokens", c_head + "m=audio 1\r\n", 39 },
        ParseErrorRow { "MediaInfoAfterConnection", c_media + "c=IN IP4 h\r\ni=x\r\n", 41 },
        ParseErrorRow { "MediaConnectionType", c_media + "c=IN IPX h\r\n", 42 },
        ParseErrorRow { "MediaConnectionAfterBandwidth", c_media + "b=AS:1\r\nc=IN IP4 h\r\n", 43 },
        ParseErrorRow { "MediaConnectionTokens", c_media + "c=IN IP4\r\n", 44 },
        ParseErrorRow { "MediaConnectionTypeLength", c_media + "c=IN IPV4 h\r\n", 45 },
        ParseErrorRow { "MediaBandwidthAfterKey", c_media + "k=x\r\nb=AS:1\r\n", 46 },
        ParseErrorRow { "MediaBandwidthTokens", c_media + "b=AS:1 x\r\n", 47 },
        ParseErrorRow { "MediaBandwidthNoColon", c_media + "b=AS\r\n", 48 },
        ParseErrorRow { "MediaKeyAfterAttribute", c_media + "a=x\r\nk=x\r\n", 49 },
        ParseErrorRow { "MediaKeyTokens", c_media + "k=a b\r\n", 50 },
        ParseErrorRow { "SeventeenMediaAttributes", c_media + repeat("a=x\r\n", 17), 53 },
        ParseErrorRow { "RtpmapOfUnlistedPayload", c_media + "a=rtpmap:101 telephone-event/8000\r\n", 54 },
        ParseErrorRow { "FmtpOfUnlistedPayload", c_media + "a=fmtp:101 0-15\r\n", 55 },
        ParseErrorRow { "RtpmapOfATypePassedOverInAnEarlierMedia",
            c_head + "t=0 0\r\nm=audio 1 RTP/AVP" + repeat(" 0", 16) + " 97\r\nm=video 2 RTP/AVP 31\r\n"
                + "a=rtpmap:97 H264/90000\r\n",
            54 },
        ParseErrorRow { "FmtpTooLong", c_media + "a=fmtp:0 " + repeat(std::string(100, 'f') + " ", 3) + "\r\n", 55 }),
    [](const auto& info) { return std::string(info.param.name); });

// A media line listing more payload types than a media holds: the first
// sixteen are kept, the rtpmap and fmtp lines of the others passed over.
struct ManyFormatsRow {
    const char* name;
    std::string media;
    // Runs in parallel with names below, so both lists need the same length.
    std::vector<uint16_t> formats;
    std::vector<std::string> names; // encoding names of the kept formats, "" for none
};

class SipSdpManyFormats : public ::testing::TestWithParam<ManyFormatsRow> { };

TEST_P(SipSdpManyFormats, FirstSixteenKept)
{
    SdpHolder h;
    std::string text = c_head + "t=0 0\r\n" + GetParam().media;
    ASSERT_EQ(ztsdp_parse(text.data(), (uint32_t)text.size(), &h.sdp), 0) << text;
    ASSERT_EQ(h.sdp.media_count, 1);
    const ztsdp_media* m = h.sdp.media[0];
    // Has to hold before the loop, which indexes the record by the expected size.
    ASSERT_EQ(m->format_count, GetParam().formats.size());
    for (size_t i = 0; i < GetParam().formats.size(); ++i) {
        EXPECT_EQ(m->formats[i], GetParam().formats[i]) << i;
        EXPECT_EQ(str(text, m->enc_name[i]), GetParam().names[i]) << i;
    }
}

// Consecutive payload types: upFrom(96, 16) is 96 to 111.
std::vector<uint16_t> upFrom(uint16_t first, int n)
{
    std::vector<uint16_t> v;
    for (int i = 0; i < n; ++i)
        v.push_back((uint16_t)(first + i));
    return v;
}

// Each number has a space before it, so the result follows "RTP/AVP" directly: 0 and 8 give " 0
// 8".
std::string listed(const std::vector<uint16_t>& v)
{
    std::string s;
    for (uint16_t t : v)
        s += " " + std::to_string(t);
    return s;
}

// With 96 to 115 listed, 96 to 111 are kept. The lines for 113 and 115 are ignored, while 111
// still gets its name at index 15, the last one. With 90 to 127 listed, 126 and 127 are the 37th
// and 38th types and must still be known as listed, or their lines would give errors 54 and 55.
INSTANTIATE_TEST_SUITE_P(Rows, SipSdpManyFormats,
    ::testing::Values(ManyFormatsRow { "SixteenAreAllKept", "m=audio 1 RTP/AVP" + listed(upFrom(96, 16)) + "\r\n",
                          upFrom(96, 16), std::vector<std::string>(16, "") },
        ManyFormatsRow { "SeventeenthIsPassedOver", "m=audio 1 RTP/AVP" + listed(upFrom(96, 17)) + "\r\n",
            upFrom(96, 16), std::vector<std::string>(16, "") },
        ManyFormatsRow { "MapsOfPassedTypesAreNoError",
            "m=audio 1 RTP/AVP" + listed(upFrom(96, 20))
                + "\r\na=rtpmap:96 opus/48000/2\r\na=rtpmap:113 speex/8000\r\na=fmtp:115 mode=30\r\n"
                + "a=rtpmap:111 iLBC/8000\r\n",
            upFrom(96, 16), { "opus", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "iLBC" } },
        ManyFormatsRow { "PassedTypesBeyondTheLinesTokens",
            "m=audio 1 RTP/AVP" + listed(upFrom(90, 38)) + "\r\na=rtpmap:127 x/8000\r\na=fmtp:126 a=1\r\n",
            upFrom(90, 16), std::vector<std::string>(16, "") }),
    [](const ::testing::TestParamInfo<ManyFormatsRow>& i) { return i.param.name; });

// Changes one record step by step and undoes each fault before the next, so every code belongs to
// a single cause.
TEST(SipSdp, WriterErrors)
{
    ztsdp_media m {};
    ztsdp_parms sdp {};
    sdp.media_count = 1;
    sdp.media[0] = &m;
    const std::string text = "192.0.2.1";
    int r = 0;
    char out[1024];
    uint32_t len = 0;
    EXPECT_EQ(ztsdp_build(nullptr, "", out, &len, sizeof out), 2176);
    // 3 bytes cannot hold the version line, which takes 5 with its line end. 12 bytes hold it but
    // not the origin line after it, hence the next code.
    EXPECT_EQ(ztsdp_build(&sdp, "", out, &len, 3), 2048);
    EXPECT_EQ(ztsdp_build(&sdp, "", out, &len, 12), 2049);
    m.type = 2;
    rebuild(sdp, text, &r);
    EXPECT_EQ(r, 2075);
    m.type = 0;
    // 3 is what the parser gives for TCP, so a description with such a media can be read but not
    // written back.
    m.transport = 3;
    rebuild(sdp, text, &r);
    EXPECT_EQ(r, 2078);
    m.transport = 0;
    m.conn_addr = ztsdp_ref { 9, 0 };
    m.conn_type = 2;
    rebuild(sdp, text, &r);
    EXPECT_EQ(r, 2086);
    m.conn_type = 0;
    sdp.conn_addr = ztsdp_ref { 9, 0 };
    sdp.conn_type = 5;
    rebuild(sdp, text, &r);
    EXPECT_EQ(r, 2065);
    sdp.conn_type = 0;
    // More than the record holds is refused, not cut short.
    m.format_count = 17;
    rebuild(sdp, text, &r);
    EXPECT_EQ(r, 2081);
    m.format_count = 1;
    // Only media[0] is set. The count is refused as such, without the null entries after it being
    // used.
    sdp.media_count = 5;
    rebuild(sdp, text, &r);
    EXPECT_EQ(r, 2076);
    sdp.media_count = 1;
    // With every change undone the record is accepted, which shows that the codes above came from
    // the changes.
    rebuild(sdp, text, &r);
    EXPECT_EQ(r, 0);
    // A media line that does not fit.
    std::string full = rebuild(sdp, text);
    // Three bytes short of the full text, so the end of the last line has no room. Any error code
    // will do.
    EXPECT_NE(ztsdp_build(&sdp, text.data(), out, &len, (uint32_t)full.size() - 3), 0);
}

} // namespace

namespace {

// What the writer writes reads back the same.
TEST(SipSdp, WrittenFormsParseBack)
{
    // Both are forms the writer itself produces: a mapping without a name, and a clock rate of 0
    // that holds the place before the parameters.
    const std::string text = c_head
        + "t=0 0\r\nm=audio 1 RTP/AVP 96 97\r\n"
          "a=rtpmap:96\r\n"
          "a=rtpmap:97 x/0/2\r\n";
    SdpHolder h;
    ASSERT_EQ(ztsdp_parse(text.data(), (uint32_t)text.size(), &h.sdp), 0);
    EXPECT_EQ(h.sdp.media[0]->enc_name[0].length, 0);
    EXPECT_EQ(str(text, h.sdp.media[0]->enc_params[1]), "2");
    EXPECT_EQ(rebuild(h.sdp, text), text);
}

// A bandwidth without digits is passed over: written as "mod:0" it could be
// longer than the longest token the parser reads back.
TEST(SipSdp, BandwidthWithoutDigitsIsPassedOver)
{
    // 128 characters and the colon make 129, the longest token accepted; a "0" after it would make
    // 130. The media's "AS:x" has text after the colon but no digits, and is passed over too.
    const std::string text = c_head + "b=" + std::string(128, 'X') + ":\r\nt=0 0\r\nm=audio 1 RTP/AVP 0\r\nb=AS:x\r\n";
    SdpHolder h;
    ASSERT_EQ(ztsdp_parse(text.data(), (uint32_t)text.size(), &h.sdp), 0);
    EXPECT_EQ(h.sdp.bw_modifier.length, 0);
    EXPECT_EQ(h.sdp.media[0]->bw_modifier.length, 0);
    const std::string written = rebuild(h.sdp, text);
    // A second holder, since its references point into written and not into text.
    SdpHolder back;
    EXPECT_EQ(ztsdp_parse(written.data(), (uint32_t)written.size(), &back.sdp), 0) << written;
}

// An encoding with parameters but an empty clock rate keeps its name alone:
// written with a "0" clock rate, the longest token the reader takes (129
// characters) would grow past it and the writer's text not read back.
TEST(SipSdp, ParametersAfterAnEmptyClockRateAreDropped)
{
    // The long name is chosen to reach the limit: 123 characters and "//800p" make 129, and a "0"
    // between the slashes would make 130. The short name shows that the parameters are dropped
    // whatever the length.
    for (const std::string& name : { std::string("PCMU"), std::string(123, 'x') }) {
        const std::string text = c_media + "a=rtpmap:0 " + name + "//800p\r\n";
        SdpHolder h;
        ASSERT_EQ(ztsdp_parse(text.data(), (uint32_t)text.size(), &h.sdp), 0);
        EXPECT_EQ(str(text, h.sdp.media[0]->enc_name[0]), name);
        EXPECT_EQ(h.sdp.media[0]->clock_rate[0], 0u);
        EXPECT_EQ(h.sdp.media[0]->enc_params[0].length, 0);
        const std::string written = rebuild(h.sdp, text);
        // The line end straight after the name proves that neither a rate nor parameters were
        // written.
        EXPECT_NE(written.find("a=rtpmap:0 " + name + "\r\n"), std::string::npos) << written;
        SdpHolder again;
        EXPECT_EQ(ztsdp_parse(written.data(), (uint32_t)written.size(), &again.sdp), 0) << written;
    }
}

// A record filled in by hand can have parameters without a rate. The writer puts a 0 between them,
// since "x/2" would read back as a clock rate of 2.
TEST(SipSdp, ParametersWithoutClockRateKeepTheirPlace)
{
    const std::string text = "x2";
    ztsdp_media m {};
    m.format_count = 1;
    m.formats[0] = 96;
    m.enc_name[0] = ztsdp_ref { 1, 0 };
    // One character from offset 1, the "2" of text.
    m.enc_params[0] = ztsdp_ref { 1, 1 };
    ztsdp_parms sdp {};
    sdp.media_count = 1;
    sdp.media[0] = &m;
    std::string out = rebuild(sdp, text);
    EXPECT_NE(out.find("a=rtpmap:96 x/0/2\r\n"), std::string::npos) << out;
}

} // namespace

namespace {

// A repeated rtpmap line replaces the whole mapping, and no clock rate is
// written longer than it was read: either would give a token past the
// longest the parser takes back.
struct RtpmapRow {
    const char* name;
    // One or more complete rtpmap lines, all for payload 101, the only one on the media line.
    std::string lines;
    std::string mapping; // what the writer writes after "a=rtpmap:101 "
};

void PrintTo(const RtpmapRow& row, std::ostream* os)
{
    *os << row.name;
}

class SipSdpRtpmap : public ::testing::TestWithParam<RtpmapRow> { };

TEST_P(SipSdpRtpmap, WrittenAsReadAndReadBack)
{
    const std::string text = c_head + "t=0 0\r\nm=audio 5 udp 101\r\n" + GetParam().lines;
    SdpHolder h;
    ASSERT_EQ(ztsdp_parse(text.data(), (uint32_t)text.size(), &h.sdp), 0);
    const std::string written = rebuild(h.sdp, text);
    // The line end is part of the search, so a leftover after the expected mapping, such as an
    // earlier line's "/2", makes it fail.
    EXPECT_NE(written.find("a=rtpmap:101 " + GetParam().mapping + "\r\n"), std::string::npos) << written;
    SdpHolder back;
    EXPECT_EQ(ztsdp_parse(written.data(), (uint32_t)written.size(), &back.sdp), 0) << written;
}

// The long names sit at the 129-character limit. 127 characters with an earlier "/50" kept would
// make 130. 126 with "/-1" are exactly 129, but -1 taken as an unsigned number would be written
// with ten digits and give 137. A rate too large for 32 bits is held at 4294967295 instead of
// wrapping, and 0008000 is written as 8000.
INSTANTIATE_TEST_SUITE_P(Rows, SipSdpRtpmap,
    ::testing::Values(RtpmapRow { "LaterNameDropsEarlierRate",
                          "a=rtpmap:101 /50\r\na=rtpmap:101 " + std::string(127, 'A') + "\r\n", std::string(127, 'A') },
        RtpmapRow {
            "LaterLineReplacesRateAndParameters", "a=rtpmap:101 x/8000/2\r\na=rtpmap:101 y/16000\r\n", "y/16000" },
        RtpmapRow {
            "NegativeRateIsNoRate", "a=rtpmap:101 " + std::string(126, 'A') + "/-1\r\n", std::string(126, 'A') },
        RtpmapRow { "RateHeldAtItsLargest", "a=rtpmap:101 x/99999999999\r\n", "x/4294967295" },
        RtpmapRow { "LeadingZerosDropped", "a=rtpmap:101 x/0008000/1\r\n", "x/8000/1" }),
    [](const auto& info) { return info.param.name; });

} // namespace
