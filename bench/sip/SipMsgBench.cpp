// Parse and build rate of the SIP message layer on the test corpus's clean
// messages, beside libosip2 doing the same work on the same bytes.
#include "sip/ztsip_msg_build.h"
#include "sip/ztsip_msg_parse.h"

#include <osipparser2/osip_message.h>
#include <osipparser2/osip_parser.h>

#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Messages that parse without a fault, so no trace line is printed.
const std::vector<std::string>& corpus()
{
    static const std::vector<std::string> messages = [] {
        std::vector<std::string> out;
        for (const char* name : { "invite_sdp", "compact", "folded", "response_401", "refer_replaces" }) {
            std::ifstream in(std::string(SIP_CORPUS) + "/" + name + ".sip", std::ios::binary);
            std::ostringstream s;
            s << in.rdbuf();
            out.push_back(s.str());
        }
        return out;
    }();
    return messages;
}

uint64_t corpusBytes()
{
    uint64_t n = 0;
    for (const std::string& m : corpus())
        n += m.size();
    return n;
}

void BM_ZtsipParse(benchmark::State& state)
{
    for (auto _ : state)
        for (const std::string& m : corpus()) {
            ztsip_msg* msg = ztsip_msg_parse_bytes(m.data(), (uint32_t)m.size());
            benchmark::DoNotOptimize(msg);
            ZTSIP_MsgDelete(msg);
        }
    state.SetItemsProcessed(state.iterations() * (int64_t)corpus().size());
    state.SetBytesProcessed(state.iterations() * (int64_t)corpusBytes());
}
BENCHMARK(BM_ZtsipParse);

void BM_OsipParse(benchmark::State& state)
{
    parser_init();
    for (auto _ : state)
        for (const std::string& m : corpus()) {
            osip_message_t* msg = nullptr;
            osip_message_init(&msg);
            benchmark::DoNotOptimize(osip_message_parse(msg, m.data(), m.size()));
            osip_message_free(msg);
        }
    state.SetItemsProcessed(state.iterations() * (int64_t)corpus().size());
    state.SetBytesProcessed(state.iterations() * (int64_t)corpusBytes());
}
BENCHMARK(BM_OsipParse);

void BM_ZtsipBuild(benchmark::State& state)
{
    std::vector<ztsip_msg*> msgs;
    for (const std::string& m : corpus()) {
        ztsip_msg* parsed = ztsip_msg_parse_bytes(m.data(), (uint32_t)m.size());
        ztsip_msg* copy = ZTSIP_MsgCreate(1);
        ztsip_msg_copy(parsed, copy);
        ZTSIP_MsgDelete(parsed);
        msgs.push_back(copy);
    }
    ztsip_build_dest dest { ZTSIP_XPORT_UDP, 0, nullptr };
    for (auto _ : state)
        for (ztsip_msg* msg : msgs) {
            ztsip_buf* chain = nullptr;
            benchmark::DoNotOptimize(ztsip_msg_build(msg, &dest, &chain));
            ztsip_buf_free(chain);
        }
    for (ztsip_msg* msg : msgs)
        ZTSIP_MsgDelete(msg);
    state.SetItemsProcessed(state.iterations() * (int64_t)msgs.size());
}
BENCHMARK(BM_ZtsipBuild);

void BM_OsipBuild(benchmark::State& state)
{
    parser_init();
    std::vector<osip_message_t*> msgs;
    for (const std::string& m : corpus()) {
        osip_message_t* msg = nullptr;
        osip_message_init(&msg);
        osip_message_parse(msg, m.data(), m.size());
        msgs.push_back(msg);
    }
    for (auto _ : state)
        for (osip_message_t* msg : msgs) {
            char* text = nullptr;
            size_t length = 0;
            // A changed message is written afresh, not from its cached text.
            osip_message_force_update(msg);
            benchmark::DoNotOptimize(osip_message_to_str(msg, &text, &length));
            osip_free(text);
        }
    for (osip_message_t* msg : msgs)
        osip_message_free(msg);
    state.SetItemsProcessed(state.iterations() * (int64_t)msgs.size());
}
BENCHMARK(BM_OsipBuild);

} // namespace

BENCHMARK_MAIN();
