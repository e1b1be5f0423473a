/*
 * Keeps a queue of DTMF digits between the thread that dials and the one that transmits, and
 * supplies logging defaults for the stream calls. DtmfSend appends a record; each sendQueuedDtmf
 * call advances the front record by one step and removes it with its end packets, so digits go out
 * one after another in the order queued.
 */
#include "audio/DspSound.h"

#include "base/Logger.h"

#include <arpa/inet.h>

#include <algorithm>

DspSound::DspSound()
{
    Logger::Instance()->Log(LogCat::Sip, LogLevel::Info, "DspSound init/constructor");
}

int DspSound::startStream(
    uint32_t remoteAddress, int remotePort, int localPort, int direction, int streamNumber, const char* callId)
{
    Logger::Instance()->Log(LogCat::Sip, LogLevel::Warn, "DspSound::startStream %08x %d %d %d %d %s", remoteAddress,
        remotePort, localPort, direction, streamNumber, callId ? callId : "");
    // The base opens no stream, so it reports failure.
    return -1;
}

bool DspSound::EndStream(const char* callId)
{
    Logger::Instance()->Log(LogCat::Sip, LogLevel::Warn, "DspSound::EndStream %s", callId ? callId : "");
    return false;
}

void DspSound::modifyCommand(const char* command, int value, int device, int a, int b, int c)
{
    Logger::Instance()->Log(LogCat::Sip, LogLevel::Warn, "DspSound::modifyCommand %s %d %d %d %d %d",
        command ? command : "", value, device, a, b, c);
}

void DspSound::DtmfSend(int event, int volume, int duration)
{
    DtmfRecord record;
    record.event = event;
    record.volume = volume;
    // A negative duration becomes 0, and such a digit starts and ends in the same frame.
    record.duration = std::max(0, duration);
    record.remaining = record.duration;
    std::lock_guard<std::mutex> guard(m_dtmfLock);
    m_dtmf.push_back(record);
}

std::size_t DspSound::queuedDtmf()
{
    std::lock_guard<std::mutex> guard(m_dtmfLock);
    return m_dtmf.size();
}

void DspSound::discardDtmf()
{
    std::lock_guard<std::mutex> guard(m_dtmfLock);
    m_dtmf.clear();
}

void DspSound::sendQueuedDtmf(RtpCallSession& session, uint32_t frameTimestamp)
{
    std::lock_guard<std::mutex> guard(m_dtmfLock);
    if (m_dtmf.empty())
        return;
    DtmfRecord& record = m_dtmf.front();
    const bool first = !record.started;
    if (first) {
        record.started = true;
        // Fixed for the whole digit: later packets repeat this timestamp and differ in their
        // duration.
        record.startTimestamp = frameTimestamp;
    }
    // A duration of 400 takes three frames with steps of 160, 160 and 80; the packets report 160,
    // 320 and 400, the last with end set.
    const int step = std::min(record.remaining, c_dtmfStep);
    record.remaining -= step;
    RtpCallSession::TelephoneEvent event;
    event.event = static_cast<uint8_t>(record.event);
    event.volume = static_cast<uint8_t>(record.volume);
    event.duration = static_cast<uint16_t>(record.duration - record.remaining);
    event.end = record.remaining == 0;
    // Copied because pop_front below destroys the element that record refers to.
    const uint32_t timestamp = record.startTimestamp;
    const int copies = event.end ? c_dtmfEndCopies : 1;
    if (event.end)
        m_dtmf.pop_front();
    for (int i = 0; i < copies; ++i)
        if (session.sendTelephoneEvent(event, timestamp, first && i == 0) != 0)
            Logger::Instance()->Log(
                LogCat::Sip, LogLevel::Error, "Send packet failed: error = %s", session.lastError().c_str());
}

bool DspSound::isMulticast(uint32_t address)
{
    return (ntohl(address) & 0xF0000000U) == 0xE0000000U;
}
