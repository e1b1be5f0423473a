/*
 * Turns the manager's counters and its two playing sources into lines of text. statsLines() copies
 * what it needs under the manager's lock, lets the lock go and only then formats; both
 * printStats() forms pass the lines on, one to a console, the other to the log. An empty result
 * means that the lock was not had, and both forms then print nothing.
 */
#include "base/Logger.h"
#include "base/UrlRedaction.h"
#include "kv/KvCLIPrinter.h"
#include "media/IMXDecoder.h"
#include "media/IMXGstMediaManager.h"

#include <cstdio>
#include <vector>

namespace {

constexpr long c_statsLockMs = 250;

// What the lock guards, copied so that the printer (a connection) is written
// without it.
struct Frames {
    // Kept as an address to print and never dereferenced: once the lock is released, the decoder
    // may be deleted.
    const void* decoder = nullptr;
    uint32_t count = 0;
    uint32_t last = 0;
    GfString url;
};

// Reads through the pointer, so the caller holds the manager's lock. Null yields the defaults,
// whose null address makes statsLines() leave out the detail lines.
Frames framesOf(IMXDecoder* decoder)
{
    Frames frames;
    if (decoder) {
        frames.decoder = decoder;
        frames.count = decoder->getFrameCount();
        frames.last = decoder->getLastFrameCount();
        // A console is no place for a stream's password.
        frames.url = redactUrl(decoder->getServer());
    }
    return frames;
}

} // namespace

std::vector<GfString> IMXGstMediaManager::statsLines()
{
    KvMutexLocker locker(m_lock.get(), c_statsLockMs);
    if (!locker.locked()) {
        Logger::Instance()->Log(LogCat::Phal, LogLevel::Error, "Failed to acquire lock for stats");
        return {};
    }
    const Statistics stats = m_stats;
    const int decoders = static_cast<int>(m_decoders.size());
    const Frames decoder = framesOf(activeDecoder);
    const Frames encoder = framesOf(activeEncoder);
    locker.unlock();

    std::vector<GfString> lines;
    // Cuts a line at 255 characters: the URL line has 29 of label, so 226 remain for the URL. The
    // values pass through C varargs, so each must have the type its specifier names, hence the
    // casts to int below.
    const auto line = [&lines](const char* format, auto... values) {
        char text[256];
        std::snprintf(text, sizeof text, format, values...);
        lines.emplace_back(text);
    };
    // With this title in front, a list made under the lock is never empty, so callers can take
    // empty as failure.
    lines.emplace_back("IMXGstMediaManager::Stats");
    line("    decoderStart:            %u", stats.decoderStart);
    line("    decoderStop:             %u", stats.decoderStop);
    // Restarts are counted as warnings; the program counters have no source.
    line("    decoderRestart:          %u", 0u);
    line("    decoderWarning:          %u", stats.decoderWarning);
    line("    decoderError:            %u", stats.decoderError);
    line("    maxStreamTime:           %u seconds", stats.maxStreamTime);
    line("    lastStreamTime:          %u seconds", stats.lastStreamTime);
    line("    programStart:            %u", 0u);
    line("    programEnd:              %u", 0u);
    line("    current num decoders:    %d", decoders);
    line("    ForcedRestarts:          %d", static_cast<int>(stats.forcedRestarts));
    line("activeDecoder:               %p", decoder.decoder);
    if (decoder.decoder) {
        line("    Frames count:            %d", static_cast<int>(decoder.count));
        line("    Frames last count:       %d", static_cast<int>(decoder.last));
        line("    URL:                     %s", decoder.url.c_str());
    }
    line("activeEncoder:               %p", encoder.decoder);
    if (encoder.decoder) {
        line("    Frames count:            %d", static_cast<int>(encoder.count));
        line("    Frames last count:       %d", static_cast<int>(encoder.last));
    }
    return lines;
}

void IMXGstMediaManager::printStats(KvCLIPrinter& printer)
{
    const std::vector<GfString> lines = statsLines();
    if (lines.empty())
        return;
    // The line is an argument and not the format, since a percent escape in a URL would otherwise
    // be read as a conversion.
    for (const GfString& line : lines)
        printer.print("\r\n%s", line.c_str());
    printer.print("\r\nEnd.\r\n");
}

void IMXGstMediaManager::printStats()
{
    Logger* log = Logger::Instance();
    for (const GfString& line : statsLines())
        log->Print("%s", line.c_str());
}
