// The session-description parser on arbitrary bytes; whatever it accepts is
// written again, and from the second writing on the text must be stable
// (the first may still fold duplicate payload numbers together).
#include "sip/ztsdp.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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
            for (ztsdp_media* m : n.media)
                std::free(m);
    }
    for (ztsdp_media* m : sdp.media)
        std::free(m);
    return 0;
}
