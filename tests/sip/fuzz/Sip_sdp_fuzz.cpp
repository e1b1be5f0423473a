// The session-description parser on arbitrary bytes; whatever it accepts is
// written again, and from the second writing on the text must be stable
// (the first may still fold duplicate payload numbers together). Whatever it
// accepts is also answered as the panel answers an offer, and the parser
// must take back every answer the panel writes.
#include "sip/ztsdp.h"
#include "sip/ztsdp_offer.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The panel's own description, as the user agent makes it.
const char c_local[] = "v=0\r\no=- 7 7 IN IP4 10.0.0.2\r\ns=-\r\nc=IN IP4 10.0.0.2\r\nt=0 0\r\n"
                       "m=audio 50002 RTP/AVP 0 101\r\na=rtpmap:0 PCMU/8000\r\n"
                       "a=rtpmap:101 telephone-event/8000\r\na=fmtp:101 0-15\r\na=ptime:20\r\n";

void freeMedia(ztsdp_parms& sdp)
{
    for (ztsdp_media*& m : sdp.media) {
        std::free(m);
        m = nullptr;
    }
}

void answerRoundTrip(const ztsdp_parms& offer, const char* text, uint32_t size)
{
    static ztsdp_parms local {};
    static bool parsed = ztsdp_parse(c_local, sizeof c_local - 1, &local) == 0;
    if (!parsed)
        std::abort();
    // The stack answers into a buffer of this size.
    static char answer[1024];
    ztsdp_parms a {};
    uint32_t length = 0;
    ztsdp_answer(&local, c_local, &offer, text, size, &a, answer, sizeof answer, &length);
    static char out[4096];
    uint32_t outLength = 0;
    if (ztsdp_build(&a, answer, out, &outLength, sizeof out) == 0) {
        ztsdp_parms back {};
        if (ztsdp_parse(out, outLength, &back) != 0)
            std::abort();
        freeMedia(back);
    }
    freeMedia(a);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::freopen("/dev/null", "w", stdout);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0xFFFF)
        return 0;
    const char* text = reinterpret_cast<const char*>(data);
    ztsdp_parms sdp {};
    int r = ztsdp_parse(text, (uint32_t)size, &sdp);
    if (r == 0) {
        static char out[3][4096];
        uint32_t len[3] = {};
        const char* source = text;
        ztsdp_parms* current = &sdp;
        ztsdp_parms next[2] {};
        for (int round = 0; round < 3; ++round) {
            if (ztsdp_build(current, source, out[round], &len[round], sizeof out[round]) != 0)
                break;
            if (round == 2) {
                if (len[1] != len[2] || std::memcmp(out[1], out[2], len[1]) != 0)
                    std::abort();
                break;
            }
            if (ztsdp_parse(out[round], len[round], &next[round]) != 0)
                std::abort();
            current = &next[round];
            source = out[round];
        }
        for (ztsdp_parms& n : next)
            freeMedia(n);
        answerRoundTrip(sdp, text, (uint32_t)size);
    }
    freeMedia(sdp);
    return 0;
}
