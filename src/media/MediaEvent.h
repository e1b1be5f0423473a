// What a decoder reports about its stream to the media manager: posted to the
// event loop from GStreamer's threads (App::postEvent) and handled there.
#pragma once

#include "base/GfString.h"
#include "event/ExtendedEvent.h"

#include <cstdint>

class MediaEvent : public ExtendedEvent {
public:
    enum Code : uint32_t { StreamStart = 1, StreamStop = 2, StreamRestart = 4, StreamError = 8 };

    MediaEvent(uint32_t code, const GfString& server)
        : ExtendedEvent(Event::Extended, ExtendedEvent::MediaEvent)
        , m_code(code)
        , m_server(server)
    {
    }
    ~MediaEvent() override;

    uint32_t getCode() const { return m_code; }
    const GfString& getServer() const { return m_server; }

private:
    uint32_t m_code;
    GfString m_server;
    // Set by every producer; read by none.
    bool m_posted = true;
};
