// The answer the panel builds to an offer from its local description: the
// shared formats in the offer's order and numbering, the common
// telephone-events, G.729's annexb, the direction seen from the panel and
// rejected media; and the RTP ports that dialogs take in turn.
#include "sip/ztsdp.h"
#include "sip/ztsdp_offer.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

namespace {

// The rows' expectations follow from this: PCMU as 0, G.729 as 18, telephone events 0-15 as 101,
// and port 50002.
const std::string c_local = "v=0\r\n"
                            "o=panel 1000 1000 IN IP4 127.0.0.1\r\n"
                            "s=-\r\n"
                            "c=IN IP4 127.0.0.1\r\n"
                            "t=0 0\r\n"
                            "m=audio 50002 RTP/AVP 0 18 101\r\n"
                            "a=rtpmap:0 PCMU/8000\r\n"
                            "a=rtpmap:18 G729/8000\r\n"
                            "a=rtpmap:101 telephone-event/8000\r\n"
                            "a=fmtp:101 0-15\r\n";

std::string offer(const std::string& media)
{
    // The peer's address ends in 9, so an answer that copied the offer's origin or connection line
    // would fail the checks for 127.0.0.1.
    return "v=0\r\no=peer 77 77 IN IP4 127.0.0.9\r\ns=call\r\nc=IN IP4 127.0.0.9\r\nt=0 0\r\n" + media;
}

// Session attributes that make an offer longer than the answer's buffer.
std::string overlongAttributes()
{
    // Each line takes 8 + 110 + 2 = 120 bytes, so nine make 1080, more than the 1024 of the
    // answer's buffer.
    std::string s;
    for (int i = 0; i < 9; ++i)
        s += "a=x-pad:" + std::string(110, 'a' + i) + "\r\n";
    return s;
}

// A static type's map spelled with control bytes and a NUL.
const char c_hostileRtpmap[] = "m=audio 4000 RTP/AVP 0\r\na=rtpmap:0 P\x01\x7f\0/8000\r\n";

struct AnswerRow {
    const char* name;
    std::string offerMedia;
    // Texts the built answer holds, and texts it must not.
    std::vector<std::string> has;
    std::vector<std::string> hasNot;
    // The value ztsdp_answer must return, 1 for the offer whose single media is video.
    int rejected = 0;
};

class SipOfferAnswer : public ::testing::TestWithParam<AnswerRow> { };

TEST_P(SipOfferAnswer, Answer)
{
    const AnswerRow& row = GetParam();
    // Zeroed, so unused media slots hold null and the cleanup loop can pass each slot to free.
    ztsdp_parms local {}, o {}, a {};
    ASSERT_EQ(ztsdp_parse(c_local.c_str(), (uint32_t)c_local.size(), &local), 0);
    // Kept in a variable because ztsdp_answer needs the text again beside its parsed form.
    std::string text = offer(row.offerMedia);
    ASSERT_EQ(ztsdp_parse(text.c_str(), (uint32_t)text.size(), &o), 0) << text;
    // The stack answers into a buffer of this size.
    char buffer[1024];
    uint32_t length = 0;
    EXPECT_EQ(ztsdp_answer(
                  &local, c_local.c_str(), &o, text.c_str(), (uint32_t)text.size(), &a, buffer, sizeof buffer, &length),
        row.rejected);
    char built[2048];
    uint32_t builtLength = 0;
    // The build step gets both the answer's structure and the buffer that ztsdp_answer wrote, so
    // it has to come second and the buffer must still exist.
    ASSERT_EQ(ztsdp_build(&a, buffer, built, &builtLength, sizeof built), 0);
    std::string answer(built, builtLength);
    // The panel's own parser takes back every answer it writes, with one
    // rtpmap line per payload type.
    ztsdp_parms back {};
    EXPECT_EQ(ztsdp_parse(built, builtLength, &back), 0) << answer;
    for (ztsdp_media* m : back.media)
        std::free(m);
    std::regex rtpmap("a=rtpmap:(\\d+)");
    // insert reports false for a number already in the set, so a second rtpmap line for one
    // payload type fails the check.
    std::set<std::string> mapped;
    for (auto i = std::sregex_iterator(answer.begin(), answer.end(), rtpmap); i != std::sregex_iterator(); ++i)
        EXPECT_TRUE(mapped.insert((*i)[1]).second) << "a second rtpmap for " << (*i)[1] << "\n" << answer;
    for (const std::string& h : row.has)
        EXPECT_NE(answer.find(h), std::string::npos) << h << "\n" << answer;
    for (const std::string& h : row.hasNot)
        EXPECT_EQ(answer.find(h), std::string::npos) << h << "\n" << answer;
    EXPECT_NE(answer.find("o=panel 1000 1000 IN IP4 127.0.0.1\r\n"), std::string::npos) << answer;
    EXPECT_NE(answer.find("c=IN IP4 127.0.0.1\r\n"), std::string::npos) << answer;
    // The test owns the media blocks of the three descriptions and frees them slot by slot; those
    // of back were freed above.
    for (int i = 0; i < c_ztsdpMaxMedia; ++i) {
        std::free(a.media[i]);
        std::free(o.media[i]);
        std::free(local.media[i]);
    }
}

// In the first row the offer 0 8 101 shrinks to 0 101, and events 0-16 meet the panel's 0-15 and
// become 0-15. A rejected media gets port 0, while audio without a shared format keeps port 50002
// with an empty format list. A direction is turned round, as the peer's sending is the panel's
// receiving. G.729 is answered annexb=yes when the offer does not mention it. The hostile row
// builds its string with an explicit size, because a plain C string would end at the NUL inside
// the rtpmap; the 1 taken off is the closing terminator.
INSTANTIATE_TEST_SUITE_P(Rows, SipOfferAnswer,
    ::testing::Values(AnswerRow { "PcmuKeptPcmaDroppedEventsIntersected",
                          "m=audio 4000 RTP/AVP 0 8 101\r\na=rtpmap:0 PCMU/8000\r\na=rtpmap:8 PCMA/8000\r\n"
                          "a=rtpmap:101 telephone-event/8000\r\na=fmtp:101 0-16\r\n",
                          { "m=audio 50002 RTP/AVP 0 101\r\n", "a=fmtp:101 0-15\r\n", "a=sendrecv\r\n" }, { "PCMA" } },
        AnswerRow { "DynamicEventKeepsTheOffersNumber",
            "m=audio 4000 RTP/AVP 0 96\r\na=rtpmap:96 telephone-event/8000\r\na=fmtp:96 0-11,13\r\n",
            { "m=audio 50002 RTP/AVP 0 96\r\n", "a=rtpmap:96 telephone-event/8000\r\n", "a=fmtp:96 0-11,13\r\n" },
            { "101" } },
        AnswerRow { "NoCommonEventLeavesEmptyParameters",
            "m=audio 4000 RTP/AVP 0 101\r\na=rtpmap:101 telephone-event/8000\r\na=fmtp:101 16-20\r\n", {},
            { "a=fmtp:101" } },
        AnswerRow {
            "SendonlyIsAnsweredRecvonly", "m=audio 4000 RTP/AVP 0\r\na=sendonly\r\n", { "a=recvonly\r\n" }, {} },
        AnswerRow {
            "RecvonlyIsAnsweredSendonly", "m=audio 4000 RTP/AVP 0\r\na=recvonly\r\n", { "a=sendonly\r\n" }, {} },
        AnswerRow { "VideoOnlyIsRejected", "m=video 5000 RTP/AVP 31\r\n", { "m=video 0 RTP/AVP" }, {}, 1 },
        AnswerRow { "G729AnnexbNoStays", "m=audio 4000 RTP/AVP 18\r\na=fmtp:18 annexb=no\r\n",
            { "a=fmtp:18 annexb=no\r\n" }, {} },
        AnswerRow { "G729WithoutAnnexbSaysYes", "m=audio 4000 RTP/AVP 18\r\n", { "a=fmtp:18 annexb=yes\r\n" }, {} },
        AnswerRow { "NothingSharedKeepsThePortAndNoFormat", "m=audio 4000 RTP/AVP 8\r\n",
            { "m=audio 50002 RTP/AVP\r\n" }, { "PCMA" } },
        // Offers whose answers the parser once refused.
        AnswerRow { "AnOfferLongerThanTheAnswerBuffer",
            std::string("m=audio 4000 RTP/AVP 0\r\na=rtpmap:0 PCMU/8000\r\n") + overlongAttributes(),
            { "m=audio 50002 RTP/AVP 0\r\n", "a=rtpmap:0 PCMU/8000\r\n" }, { "x-pad" } },
        AnswerRow { "TheCodecIsSpelledAsThePanelSpellsIt",
            "m=audio 4000 RTP/AVP 0 96\r\na=rtpmap:0 pcmu/8000/1\r\na=rtpmap:96 TELEPHONE-EVENT/8000\r\n",
            { "a=rtpmap:0 PCMU/8000\r\n", "a=rtpmap:96 telephone-event/8000\r\n" }, { "pcmu", "TELEPHONE" } },
        AnswerRow { "HostileBytesOfAnRtpmapStayInTheOffer", std::string(c_hostileRtpmap, sizeof c_hostileRtpmap - 1),
            { "a=rtpmap:0 PCMU/8000\r\n" }, { "\x01" } }),
    [](const ::testing::TestParamInfo<AnswerRow>& i) { return i.param.name; });

TEST(SipOfferAnswer, DynamicEventNumbersMapToTheLocalOne)
{
    ztsdp_parms local {}, o {}, a {};
    ASSERT_EQ(ztsdp_parse(c_local.c_str(), (uint32_t)c_local.size(), &local), 0);
    std::string text = offer("m=audio 4000 RTP/AVP 0 96\r\na=rtpmap:96 telephone-event/8000\r\n");
    ASSERT_EQ(ztsdp_parse(text.c_str(), (uint32_t)text.size(), &o), 0);
    char buffer[2048];
    uint32_t length = 0;
    ztsdp_answer(&local, c_local.c_str(), &o, text.c_str(), (uint32_t)text.size(), &a, buffer, sizeof buffer, &length);
    ASSERT_EQ(a.media_count, 1);
    ASSERT_EQ(a.media[0]->format_count, 2);
    // The two arrays run in parallel: formats keeps the offer's number 96 for the answer, and
    // local_formats gives the panel's own number 101 for the same entry.
    EXPECT_EQ(a.media[0]->formats[1], 96);
    EXPECT_EQ(a.media[0]->local_formats[1], 101);
    // Payload 0, PCMU, is selected: the first entry and the one voice format here.
    EXPECT_EQ(a.media[0]->selected_payload, 0);
    for (int i = 0; i < c_ztsdpMaxMedia; ++i) {
        std::free(a.media[i]);
        std::free(o.media[i]);
        std::free(local.media[i]);
    }
}

// Whether an offer shares a voice format with the panel (else 488).
struct UsableRow {
    const char* name;
    std::string offerMedia;
    bool usable;
};

class SipOfferUsable : public ::testing::TestWithParam<UsableRow> { };

TEST_P(SipOfferUsable, Usable)
{
    ztsdp_parms local {}, o {};
    ASSERT_EQ(ztsdp_parse(c_local.c_str(), (uint32_t)c_local.size(), &local), 0);
    std::string text = offer(GetParam().offerMedia);
    ASSERT_EQ(ztsdp_parse(text.c_str(), (uint32_t)text.size(), &o), 0) << text;
    EXPECT_EQ(ztsdp_offer_usable(&local, c_local.c_str(), &o, text.c_str()), GetParam().usable);
    for (int i = 0; i < c_ztsdpMaxMedia; ++i) {
        std::free(o.media[i]);
        std::free(local.media[i]);
    }
}

// A shared telephone-event does not make an offer usable, and neither does payload 0 over RTP/SAVP
// or in a video line. One usable media is enough, even as the second. A format may match by its
// static number without an rtpmap, as 18 does, or by its name under a dynamic number, as 97 does.
INSTANTIATE_TEST_SUITE_P(Rows, SipOfferUsable,
    ::testing::Values(UsableRow { "PcmuAmongOthers", "m=audio 4000 RTP/AVP 8 3 0\r\n", true },
        UsableRow { "G729ByItsNumber", "m=audio 4000 RTP/AVP 18\r\n", true },
        UsableRow { "PcmaOnly", "m=audio 4000 RTP/AVP 8\r\n", false },
        UsableRow { "TelephoneEventsCarryNoVoice",
            "m=audio 4000 RTP/AVP 8 101\r\na=rtpmap:101 telephone-event/8000\r\n", false },
        UsableRow { "PcmuOverAnotherTransport", "m=audio 4000 RTP/SAVP 0\r\n", false },
        UsableRow { "VideoOnly", "m=video 5000 RTP/AVP 0\r\n", false },
        UsableRow { "SecondMediaUsable", "m=video 5000 RTP/AVP 31\r\nm=audio 4000 RTP/AVP 0\r\n", true },
        UsableRow { "DynamicTypeNamedPcmuIsPcmu", "m=audio 4000 RTP/AVP 97\r\na=rtpmap:97 PCMU/8000\r\n", true }),
    [](const ::testing::TestParamInfo<UsableRow>& i) { return i.param.name; });

struct EventRow {
    const char* name;
    std::string list;
    // Events whose bit must be set, and events whose bit must be clear.
    std::vector<int> in, out;
};

class SipEventList : public ::testing::TestWithParam<EventRow> { };

TEST_P(SipEventList, Set)
{
    // One bit for each of 32 * 8 = 256 events, lowest bit first: event 13 is bit 5 of byte 1.
    uint8_t set[32] = {};
    ztsdp_event_list(GetParam().list.c_str(), (uint32_t)GetParam().list.size(), set);
    for (int e : GetParam().in)
        EXPECT_TRUE(set[e / 8] & (1 << (e % 8))) << e;
    for (int e : GetParam().out)
        EXPECT_FALSE(set[e / 8] & (1 << (e % 8))) << e;
}

// 250-300 runs past the last event, 255, so the part that fits is set and the rest has no bit to
// go to. In 1,2;x,5 reading ends at the semicolon, so the 5 behind it is not set.
INSTANTIATE_TEST_SUITE_P(Rows, SipEventList,
    ::testing::Values(EventRow { "Range", "0-15", { 0, 7, 15 }, { 16 } },
        EventRow { "RangeAndSingles", "0-11,13,16", { 11, 13, 16 }, { 12, 14, 15 } },
        EventRow { "ReversedRangeAddsNothing", "9-3", {}, { 3, 5, 9 } },
        EventRow { "AboveTheSetIsIgnored", "250-300", { 250, 255 }, {} },
        EventRow { "StopsAtOtherText", "1,2;x,5", { 1, 2 }, { 5 } }),
    [](const ::testing::TestParamInfo<EventRow>& i) { return i.param.name; });

TEST(SipRtpPorts, DialogsTakeTheTwoPortsInTurn)
{
    // Holds the turn between calls: the function changes it through the pointer, so dialogs must
    // share one counter.
    uint16_t counter = 50000;
    EXPECT_EQ(ztsdp_next_rtp_port(&counter), 50002);
    // The pair is 50002 and 50000, so the third dialog gets the first one's port again.
    EXPECT_EQ(ztsdp_next_rtp_port(&counter), 50000);
    EXPECT_EQ(ztsdp_next_rtp_port(&counter), 50002);
}

} // namespace
