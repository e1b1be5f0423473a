// The message parser on arbitrary bytes, as a datagram and as a stream cut
// at a point the input chooses; every accepted message is copied, built
// and parsed again.
#include "sip/ztsip_msg_build.h"
#include "sip/ztsip_msg_parse.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <initializer_list>

namespace {

void rebuild(ztsip_msg* msg)
{
    ztsip_msg* copy = ZTSIP_MsgCreate(1);
    if (!copy)
        return;
    if (ztsip_msg_copy(msg, copy) == 0) {
        for (int transport : { ZTSIP_XPORT_UDP, ZTSIP_XPORT_TCP }) {
            ztsip_build_dest dest { transport, 5062, "proxy.example.com" };
            ztsip_buf* chain = nullptr;
            if (ztsip_msg_build(copy, &dest, &chain) == 0 && chain && !chain->next)
                ZTSIP_MsgDelete(ztsip_msg_parse_bytes(chain->data(), chain->used));
            ztsip_buf_free(chain);
        }
    }
    ZTSIP_MsgDelete(copy);
}

} // namespace

// The stack traces every fault it meets on standard output: keep it quiet.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::freopen("/dev/null", "w", stdout);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0xFFFF)
        return 0;
    if (ztsip_msg* msg = ztsip_msg_parse_bytes(data, (uint32_t)size)) {
        rebuild(msg);
        ZTSIP_MsgDelete(msg);
    }
    if (size < 2)
        return 0;
    size_t cut = 1 + data[0] % (size - 1);
    ztsip_parse_cursor cur;
    ztsip_parse_init(&cur, ZTSIP_PARSE_STREAM);
    const uint8_t* parts[2] = { data + 1, data + cut };
    size_t lengths[2] = { cut - 1, size - cut };
    for (int i = 0; i < 2; ++i) {
        ztsip_buf* chunk = ztsip_buf_from(parts[i], (uint16_t)lengths[i]);
        for (int guard = 0; chunk && guard < 64; ++guard) {
            int complete = 0;
            uint32_t leftover = 0;
            ztsip_msg_parse(&cur, chunk, &complete, &leftover);
            if (complete)
                ZTSIP_MsgDelete(ztsip_parse_take(&cur));
            chunk = leftover ? cur.rest : nullptr;
            if (!leftover)
                ztsip_buf_free(cur.rest);
            cur.rest = nullptr;
        }
        ztsip_buf_free(chunk);
    }
    ztsip_parse_reset(&cur);
    return 0;
}
