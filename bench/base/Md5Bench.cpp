// MD5 throughput of the layer's digest against OpenSSL's.
#include "kv/kvMd5.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <vector>

namespace {

// A repeatable pattern. The shifted term changes the sequence every 128 bytes: byte 128 is (16768
// + 1) mod 256 = 129.
std::vector<uint8_t> data(size_t n)
{
    std::vector<uint8_t> d(n);
    for (size_t k = 0; k < n; ++k)
        d[k] = uint8_t(k * 131 + (k >> 7));
    return d;
}

void BM_KvMd5(benchmark::State& state)
{
    std::vector<uint8_t> d = data(size_t(state.range(0)));
    for (auto _ : state) {
        // Each digest starts from a fresh context, so initialisation and padding are measured
        // along with the hashing.
        KvMd5Context c;
        kvMd5Init(&c);
        kvMd5Update(&c, d.data(), uint32_t(d.size()));
        kvMd5Final(&c);
        benchmark::DoNotOptimize(c.digest);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
// At 64 bytes the padding needs a second MD5 block, so fixed costs weigh heavily; at 65536 bytes
// the block loop dominates.
BENCHMARK(BM_KvMd5)->Arg(64)->Arg(64 << 10);

void BM_OpenSslMd5(benchmark::State& state)
{
    std::vector<uint8_t> d = data(size_t(state.range(0)));
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    const EVP_MD* md5 = EVP_md5();
    for (auto _ : state) {
        EVP_Digest(d.data(), d.size(), digest, &length, md5, nullptr);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_OpenSslMd5)->Arg(64)->Arg(64 << 10);

} // namespace

BENCHMARK_MAIN();
