// Images per second fetched from a loopback nginx, decoded and drawn: sixteen
// 320x240 photo-like JPEGs a round. "zev": sixteen resources loaded at once
// through the image broker's requests and the program's HTTP client, decoded
// into the image cache, each drawn onto an 800x480 buffer. "curl": libcurl's
// multi interface fetching the same sixteen files in parallel, each decoded by
// the same image factory and drawn the same way.
#include "support/HttpPeers.h"
#include "support/ServiceSlot.h"

#include "base/Logger.h"
#include "base/TimerManager.h"
#include "graphics/GfBuffer.h"
#include "graphics/GfImage.h"
#include "graphics/GfImageCacheManager.h"
#include "graphics/GfImageFactory.h"
#include "graphics/GfPainter.h"
#include "internet/ImageBroker.h"
#include "internet/URL.h"
#include "internet/UrlServices.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int c_images = 16;
constexpr int c_width = 320;
constexpr int c_height = 240;

// nginx and its pictures, for the whole run.
struct Server {
    // Each early return leaves ok false, which the benchmarks turn into a skip with an error; it
    // becomes true only when the last picture is written.
    Server()
    {
        // Under TMPDIR (the test run's own root), never the machine's /tmp.
        std::string pattern = (std::filesystem::temp_directory_path() / "zev-fetch-bench-XXXXXX").string();
        // mkdtemp replaces the X's in the string's own buffer and returns null on failure. The
        // root then stays empty, and the destructor has nothing to remove.
        const char* made = ::mkdtemp(pattern.data());
        root = made ? made : "";
        if (root.empty())
            return;
        nginx = std::make_unique<httptest::Nginx>(root);
        if (!nginx->ready())
            return;
        std::filesystem::create_directories(nginx->www() + "/cams");
        for (int i = 0; i < c_images; ++i) {
            // A seed from the picture's number gives each picture its own grain, and the same one
            // in every run.
            uint32_t seed = 0x9E3779B9u * uint32_t(i + 1);
            const bool made = httptest::makeJpeg(
                nginx->www() + "/cams/cam" + std::to_string(i) + ".jpg", c_width, c_height, [&seed, i](int x, int y) {
                    // One generator step a pixel; the seed is captured by reference, so it carries
                    // on from pixel to pixel. The shift by 29 keeps the top three bits, a grain of
                    // 0 to 7.
                    seed = seed * 1664525u + 1013904223u;
                    const unsigned grain = seed >> 29;
                    return ((unsigned(x * 255 / c_width) + grain) << 16) | ((unsigned(y * 255 / c_height)) << 8)
                        | unsigned((i * 16 + grain) & 0xFF);
                });
            if (!made)
                return;
        }
        ok = true;
    }
    ~Server()
    {
        // Reset by hand, because the members are destroyed only after this body: the server has to
        // go before the directory it works in.
        nginx.reset();
        if (!root.empty())
            std::filesystem::remove_all(root);
    }
    std::string url(int i) const
    {
        return "http://127.0.0.1:" + std::to_string(nginx->port()) + "/cams/cam" + std::to_string(i) + ".jpg";
    }

    std::string root;
    std::unique_ptr<httptest::Nginx> nginx;
    bool ok = false;
};

Server& server()
{
    // Built by the first benchmark that asks and shared by both; it is destroyed after main
    // returns.
    static Server s;
    return s;
}

void reportImages(benchmark::State& state)
{
    // kIsRate divides the count by the elapsed time, which is real time here, as both benchmarks
    // are registered with UseRealTime.
    state.counters["images"]
        = benchmark::Counter(double(c_images) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void draw(GfPainter& painter, const GfImage* image, int i)
{
    // Four places, 400 apart across and 240 down: picture 0 goes to (0, 0), picture 9 to (400,
    // 240). Later pictures cover earlier ones, and each 320x240 picture stays inside the 800x480
    // buffer.
    painter.drawImage((i % 2) * 400, (i / 8) * 240, image, 255, 0, 0, c_width, c_height);
}

void BM_FetchDecodeDraw_zev(benchmark::State& state)
{
    if (!server().ok) {
        state.SkipWithError("nginx did not start");
        return;
    }
    TimerManager::instance()->startThreads();
    // No media manager, intercom or call: a fetch goes to the picture alone.
    static const ServiceSlot<MediaManagerInterface> media;
    // Static like the slot above, so that the references in services hold for longer than this
    // call.
    static const ServiceSlot<IntercomInterface> intercom;
    static const ServiceSlot<ISipUserAgent> sipUserAgent;
    const UrlServices services { media.ref(), intercom.ref(), sipUserAgent.ref() };
    std::vector<std::shared_ptr<URL>> urls;
    const std::string host = "127.0.0.1:" + std::to_string(server().nginx->port());
    for (int i = 0; i < c_images; ++i) {
        std::shared_ptr<URL> url
            = URL::create(GfString(("cam" + std::to_string(i)).c_str()), services, *TimerManager::instance());
        url->parseXmlToken(URL::Protocol, "http");
        // The host token carries the port too, so the parts name the same address as
        // Server::url(i) gives the curl side.
        url->parseXmlToken(URL::Host, host.c_str());
        url->parseXmlToken(URL::Path, "cams");
        url->parseXmlToken(URL::File, ("cam" + std::to_string(i) + ".jpg").c_str());
        urls.push_back(url);
    }
    GfImageCacheManager* cache = GfImageCacheManager::getInstance();
    GfBuffer buffer(800, 480);
    GfPainter painter(&buffer);
    painter.setClip({ 0, 0, 799, 479 });
    for (auto _ : state) {
        // Starts the sixteen updates before waiting for the first, so that the loads can overlap.
        // The pictures are then drawn in list order, whichever arrives first.
        for (auto& url : urls)
            url->update(true);
        for (int i = 0; i < c_images; ++i) {
            // Polls with a short sleep, which adds a little to the measured time. A count of zero
            // says only that the load has ended; whether there is a picture shows in the lookup
            // below.
            while (urls[i]->getLoadingCount() != 0)
                std::this_thread::sleep_for(std::chrono::microseconds(50));
            GfImage* image = cache->getImage(cache->getMemoryImageKey(urls[i]->getName()));
            if (!image) {
                state.SkipWithError("an image did not arrive");
                return;
            }
            draw(painter, image, i);
            // Pairs with the getImage above: each picture found is given back once drawn, before
            // the next one is looked up.
            cache->releaseImageMutex(image);
        }
        benchmark::DoNotOptimize(buffer.scanLine(0));
        buffer.unlockMemBuf();
    }
    reportImages(state);
}

// libcurl hands over a body in pieces, so each call appends. Returning anything but the number of
// bytes received would make libcurl abort the transfer.
size_t collect(char* data, size_t size, size_t count, void* target)
{
    auto* bytes = static_cast<std::vector<char>*>(target);
    bytes->insert(bytes->end(), data, data + size * count);
    return size * count;
}

void BM_FetchDecodeDraw_curl(benchmark::State& state)
{
    if (!server().ok) {
        state.SkipWithError("nginx did not start");
        return;
    }
    curl_global_init(CURL_GLOBAL_DEFAULT);
    CURLM* multi = curl_multi_init();
    GfImageFactory factory;
    GfBuffer buffer(800, 480);
    GfPainter painter(&buffer);
    painter.setClip({ 0, 0, 799, 479 });
    // Sized once and not grown afterwards: each handle keeps a pointer to its own element, which a
    // reallocation would leave dangling.
    std::vector<std::vector<char>> bodies(c_images);
    std::vector<CURL*> handles;
    std::vector<std::string> addresses;
    for (int i = 0; i < c_images; ++i) {
        addresses.push_back(server().url(i));
        CURL* easy = curl_easy_init();
        curl_easy_setopt(easy, CURLOPT_URL, addresses.back().c_str());
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, collect);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &bodies[i]);
        // One connection a fetch, as the panel's requests make.
        curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
        handles.push_back(easy);
    }
    for (auto _ : state) {
        for (int i = 0; i < c_images; ++i) {
            // Without this the new picture would be appended to the last round's bytes. The
            // capacity stays, so later rounds need not grow the buffer again.
            bodies[i].clear();
            curl_multi_add_handle(multi, handles[i]);
        }
        int running = 0;
        do {
            // Does what it can without blocking and sets running to the transfers still under way.
            // The poll then sleeps until a socket is active, at most 100 ms. A failed transfer
            // also ends the loop, and shows up below as a body that does not decode.
            curl_multi_perform(multi, &running);
            if (running)
                curl_multi_poll(multi, nullptr, 0, 100, nullptr);
        } while (running);
        for (int i = 0; i < c_images; ++i) {
            // A finished handle must leave the multi handle before it can be added again for the
            // next round.
            curl_multi_remove_handle(multi, handles[i]);
            std::unique_ptr<GfImage> image(factory.create(
                static_cast<int>(bodies[i].size()), bodies[i].data(), false, GfString("curl"), false, 0, 0));
            if (!image || !image->hasPixels()) {
                state.SkipWithError("an image did not decode");
                break;
            }
            image->prepare(false);
            draw(painter, image.get(), i);
        }
        benchmark::DoNotOptimize(buffer.scanLine(0));
        buffer.unlockMemBuf();
    }
    // The easy handles go first and the multi handle last, the order libcurl asks for.
    for (CURL* easy : handles)
        curl_easy_cleanup(easy);
    curl_multi_cleanup(multi);
    reportImages(state);
}

// Real time, because much of a round is spent waiting for the server, which this thread's CPU time
// would not show.
BENCHMARK(BM_FetchDecodeDraw_zev)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FetchDecodeDraw_curl)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

// Written out instead of BENCHMARK_MAIN, as the logger must be set up before the benchmarks and
// the broker's factory dropped after them, while the static server still exists.
int main(int argc, char** argv)
{
    Logger::ConfigureRootLogger();
    Logger::Instance();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The broker's requests end before the server goes.
    ImageBroker::setClassFactory(nullptr);
    return 0;
}
