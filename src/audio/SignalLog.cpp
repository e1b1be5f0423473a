/*
 * Keeps a signal in a byte ring in memory and turns it into a WAV file on request. append() copies
 * chunks at the write index, and write() puts a fixed 44-byte header before the ring, starting at
 * that index so the bytes come out in time order. The type given at construction only chooses the
 * file.
 */
#include "audio/SignalLog.h"

#include "base/Logger.h"
#include "kv/KvFileReplacer.h"
#include "kv/kvSysRoot.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

Logger* log()
{
    return Logger::Instance();
}

// Stores the low byte first, as WAV requires, whatever the byte order of the processor: 8000
// (0x1F40) becomes 40 1F 00 00.
void put32(uint8_t* at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t>(value >> (8 * i));
}

void put16(uint8_t* at, uint16_t value)
{
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

// RIFF/WAVE, PCM, one channel, 8000 Hz, 16 bits, the whole ring as data.
void waveHeader(uint8_t* h)
{
    std::memcpy(h, "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36, plus the data, gives 1,049,636.
    put32(h + 4, 36 + SignalLog::c_size);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put32(h + 16, 16);
    put16(h + 20, 1);
    put16(h + 22, 1);
    put32(h + 24, 8000);
    // Bytes per second: 8000 samples of 2 bytes. It must change together with the rate, the block
    // size and the bit depth around it.
    put32(h + 28, 16000);
    put16(h + 32, 2);
    put16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    put32(h + 40, SignalLog::c_size);
}

} // namespace

bool SignalLog::enabled()
{
    // Evaluated on the first call only; a later change of the environment has no effect.
    static const bool on = [] {
        const char* value = std::getenv("ZEV_SPEECH_DUMPS");
        return value != nullptr && std::strcmp(value, "1") == 0;
    }();
    return on;
}

std::string SignalLog::fileOf(int type)
{
    switch (type) {
    case c_nearIn:
        return kvSysPath("/opt/nearin.raw");
    case c_farIn:
        return kvSysPath("/opt/farin.raw");
    case c_nearOut:
        return kvSysPath("/opt/nearout.raw");
    case c_playback:
        return kvSysPath("/opt/playback.pcm");
    case c_concealOut:
        return kvSysPath("/opt/plcout.raw");
    default:
        return {};
    }
}

SignalLog::SignalLog(int type)
    : m_type(type)
{
}

void SignalLog::append(const void* bytes, std::size_t length)
{
    // The ring is allocated by the first append, so a log that records nothing costs no memory and
    // write() can tell it was not used.
    if (m_bytes.empty())
        m_bytes.assign(c_size, 0);
    // Chunks are not split across the end: with 100 bytes left, a chunk of 320 is not stored and
    // the next one goes to offset 0.
    if (length > c_size - m_index) {
        m_index = 0;
        return;
    }
    std::memcpy(m_bytes.data() + m_index, bytes, length);
    m_index += length;
}

bool SignalLog::write()
{
    const std::string path = fileOf(m_type);
    if (path.empty() || m_bytes.empty())
        return false;
    log()->Log(LogCat::Sip, LogLevel::Info, "Start to dump data; logCurIndex[%d] = %zu", m_type, m_index);
    KvFileReplacer out(path);
    if (!out.ok()) {
        log()->Log(LogCat::Sip, LogLevel::Error, "SignalLog::write Log File open failed: %s", path.c_str());
        return false;
    }
    uint8_t header[44];
    waveHeader(header);
    // Speech of both parties: readable by the owner only.
    const bool done = out.write(header, sizeof header) && out.write(m_bytes.data() + m_index, m_bytes.size() - m_index)
        && out.write(m_bytes.data(), m_index) && out.commitWithMode(0600);
    if (!done) {
        log()->Log(LogCat::Sip, LogLevel::Error, "SignalLog::write failed: %s", path.c_str());
    }
    // The ring is cleared even if writing the file failed, so the next recording starts from
    // silence. The early returns above keep its content.
    std::fill(m_bytes.begin(), m_bytes.end(), 0);
    m_index = 0;
    log()->Log(LogCat::Sip, LogLevel::Info, "Finished dump data, type = %d", m_type);
    return done;
}
