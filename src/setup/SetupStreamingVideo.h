// The streaming-video test page: a video window (990) that plays the URL the
// installer types (991) or the panel's own camera ("cam://local", at realize)
// through the panel command "^SDM-", and a Stop button (992). The URL lives
// only here; nothing is stored.
//
// A typed URL goes into the command as its last field, data only: line ends
// and other control characters cannot end it and start another command.
#pragma once

#include "base/GfString.h"
#include "core/ServiceRef.h"
#include "setup/SetupPageManager.h"

#include <mutex>

class LocalInfo;
class MediaManagerInterface;
class Setup;

class SetupStreamingVideo : public SetupPageManager {
public:
    static constexpr uint32_t c_window = 990;
    static constexpr uint16_t c_urlChannel = 991;
    static constexpr uint16_t c_stopChannel = 992;
    static constexpr const char* c_localCamera = "cam://local";

    // media: the manager that judges a typed URL.
    SetupStreamingVideo(Setup& owner, ServiceRef<MediaManagerInterface> media, LocalInfo* settings = nullptr);

    void realize() override;
    void checkChannelInput(uint16_t port, uint16_t channel, int state, VORPNotification* source) override;

    // 0 when the commands went out, -1 for a URL the media manager refuses
    // (an empty one stops the stream).
    int setUrl(uint32_t address, int states, const char* url);
    GfString currentUrl();

    static void CallbackUrl(void* owner, const char* text);

private:
    Setup& m_owner;
    ServiceRef<MediaManagerInterface> m_media;
    std::mutex m_mutex;
    GfString m_url;
};
