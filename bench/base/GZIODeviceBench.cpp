// Reading through GZIODevice against zlib's gzread directly, in the XML
// readers' 512-byte blocks, on a compressed and a plain file.
#include "base/GZIODevice.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <zlib.h>

namespace {

// A page file of about 1 MiB, written once per run in both forms.
class Files {
public:
    Files()
    {
        // An array rather than a pointer to a literal, because mkdtemp writes the final name over
        // the X characters.
        char dir[] = "/tmp/zev-bench-XXXXXX";
        if (!mkdtemp(dir))
            std::abort();
        m_dir = dir;
        std::string text = "<?xml version=\"1.0\"?>\n<root>\n";
        // Stops with the first row that brings the text to 1048576 bytes or more, so the size is
        // slightly above 1 MiB and is kept in m_size.
        for (int k = 0; text.size() < (1u << 20); ++k)
            text += "  <button><bi>" + std::to_string(k) + "</bi><lt>" + std::to_string(k % 800)
                + "</lt><text>Button label</text></button>\n";
        text += "</root>\n";
        m_size = text.size();
        gzFile gz = gzopen(path(true).c_str(), "w");
        gzwrite(gz, text.data(), unsigned(text.size()));
        gzclose(gz);
        FILE* f = std::fopen(path(false).c_str(), "w");
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    ~Files()
    {
        std::remove(path(true).c_str());
        std::remove(path(false).c_str());
        // rmdir removes only an empty folder, so both files have to go first.
        rmdir(m_dir.c_str());
    }
    std::string path(bool compressed) const { return m_dir + (compressed ? "/page.xml.gz" : "/page.xml"); }
    size_t size() const { return m_size; }

private:
    std::string m_dir;
    size_t m_size = 0;
};

// Built on first use and destroyed at normal program exit, which is when the files are removed.
const Files& files()
{
    static Files f;
    return f;
}

void BM_GZIODeviceRead(benchmark::State& state)
{
    // Fetched before the loop, so writing the files is never part of the measured time.
    std::string path = files().path(state.range(0) != 0);
    char buffer[512];
    for (auto _ : state) {
        GZIODevice device(path.c_str());
        device.open(GZIODevice::c_ModeRead);
        // A result of zero or less ends the loop.
        while (device.readBlock(buffer, sizeof buffer) > 0)
            benchmark::DoNotOptimize(buffer);
        device.close();
    }
    // Counts the uncompressed size for both forms, so the gzip and plain figures are text bytes
    // per second and can be compared.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(files().size()));
}
BENCHMARK(BM_GZIODeviceRead)->ArgName("gzip")->Arg(1)->Arg(0);

void BM_ZlibGzread(benchmark::State& state)
{
    std::string path = files().path(state.range(0) != 0);
    char buffer[512];
    for (auto _ : state) {
        // zlib passes a file without a gzip header through unchanged, so the same loop reads both
        // forms.
        gzFile gz = gzopen(path.c_str(), "r");
        while (gzread(gz, buffer, sizeof buffer) > 0)
            benchmark::DoNotOptimize(buffer);
        gzclose(gz);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(files().size()));
}
BENCHMARK(BM_ZlibGzread)->ArgName("gzip")->Arg(1)->Arg(0);

} // namespace
