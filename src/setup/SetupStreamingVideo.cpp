#include "setup/SetupStreamingVideo.h"

#include "core/MediaManagerInterface.h"
#include "setup/Setup.h"
#include "setup/SetupCommands.h"
#include "setup/SetupHost.h"

#include <string>

SetupStreamingVideo::SetupStreamingVideo(Setup& owner, ServiceRef<MediaManagerInterface> media, LocalInfo*)
    : m_owner(owner)
    , m_media(media)
{
}

void SetupStreamingVideo::realize()
{
    setUrl(c_window, 0, c_localCamera);
}

GfString SetupStreamingVideo::currentUrl()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_url;
}

int SetupStreamingVideo::setUrl(uint32_t address, int states, const char* url)
{
    // Only the characters that could end the command are a danger; the
    // media manager judges the rest.
    const GfString typed = setupCommandText(url ? url : "");
    const GfString request = typed.empty() ? GfString("stop") : typed;
    MediaManagerInterface* media = m_media.get();
    GfString shown;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!typed.empty() && media != nullptr && media->isStreamUrl(request))
            m_url = request;
        else if (request == "stop")
            m_url.clear();
        else
            return -1;
        shown = m_url;
    }
    m_owner.host().command(
        GfString(("^SDM-" + std::to_string(address) + "," + std::to_string(states) + ",").c_str()) + request);
    m_owner.setButtonText(c_urlChannel, shown);
    return 0;
}

void SetupStreamingVideo::checkChannelInput(uint16_t, uint16_t channel, int state, VORPNotification*)
{
    if (state == 0)
        return;
    if (channel == c_urlChannel) {
        GfString popup = m_owner.getKeyboardPopupName();
        m_owner.resolvePopupName(popup);
        m_owner.host().showKeyboard(popup, currentUrl(), "Set URL", this, CallbackUrl);
    } else if (channel == c_stopChannel) {
        setUrl(c_window, 0, "");
    }
}

void SetupStreamingVideo::CallbackUrl(void* owner, const char* text)
{
    if (owner != nullptr)
        static_cast<SetupStreamingVideo*>(owner)->setUrl(c_window, 0, text);
}
