#include "base/Logger.h"
#include "base/UrlRedaction.h"
#include "kv/KvCLIPrinter.h"
#include "media/IMXDecoder.h"
#include "media/IMXGstMediaManager.h"

namespace {

constexpr long c_statsLockMs = 250;

// What the lock guards, copied so that the printer (a connection) is written
// without it.
struct Frames {
    const void* decoder = nullptr;
    uint32_t count = 0;
    uint32_t last = 0;
    GfString url;
};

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

void IMXGstMediaManager::printStats(KvCLIPrinter& printer)
{
    if (kvMutexLock(m_lock.get(), c_statsLockMs) != 0) {
        Logger::Instance()->Log(LogCat::Phal, LogLevel::Error, "Failed to acquire lock for stats");
        return;
    }
    const Statistics stats = m_stats;
    const int decoders = static_cast<int>(m_decoders.size());
    const Frames decoder = framesOf(activeDecoder);
    const Frames encoder = framesOf(activeEncoder);
    kvMutexUnlock(m_lock.get());

    printer.print("\r\nIMXGstMediaManager::Stats");
    printer.print("\r\n    decoderStart:            %u", stats.decoderStart);
    printer.print("\r\n    decoderStop:             %u", stats.decoderStop);
    // Restarts are counted as warnings; the program counters have no source.
    printer.print("\r\n    decoderRestart:          %u", 0u);
    printer.print("\r\n    decoderWarning:          %u", stats.decoderWarning);
    printer.print("\r\n    decoderError:            %u", stats.decoderError);
    printer.print("\r\n    maxStreamTime:           %u seconds", stats.maxStreamTime);
    printer.print("\r\n    lastStreamTime:          %u seconds", stats.lastStreamTime);
    printer.print("\r\n    programStart:            %u", 0u);
    printer.print("\r\n    programEnd:              %u", 0u);
    printer.print("\r\n    current num decoders:    %d", decoders);
    printer.print("\r\n    ForcedRestarts:          %d", static_cast<int>(stats.forcedRestarts));
    printer.print("\r\nactiveDecoder:               %p", decoder.decoder);
    if (decoder.decoder) {
        printer.print("\r\n    Frames count:            %d", static_cast<int>(decoder.count));
        printer.print("\r\n    Frames last count:       %d", static_cast<int>(decoder.last));
        printer.print("\r\n    URL:                     %s", decoder.url.c_str());
    }
    printer.print("\r\nactiveEncoder:               %p", encoder.decoder);
    if (encoder.decoder) {
        printer.print("\r\n    Frames count:            %d", static_cast<int>(encoder.count));
        printer.print("\r\n    Frames last count:       %d", static_cast<int>(encoder.last));
    }
    printer.print("\r\nEnd.\r\n");
}
