#include "sip/SipCallHooks.h"

#include "base/Logger.h"
#include "core/IRtpStreamManager.h"
#include "core/SoundManagerInterface.h"
#include "sip/SipPanelHost.h"
#include "sip/SipServices.h"
#include "sip/SipUserAgent.h"
#include "sip/SipUserAgentManager.h"
#include "sip/ztapp.h"
#include "sip/ztsdp.h"
#include "sip/ztsip_dialog.h"
#include "sip/ztsip_msg.h"
#include "xml/XmlDataPaths.h"

#include <cctype>
#include <cstdio>
#include <optional>

namespace {

constexpr std::size_t c_ringerNameSize = 64;

Logger* log()
{
    return Logger::Instance();
}

// Installed with the hooks, before the stack calls them.
std::optional<SipServices> g_services;

SoundManagerInterface* sound()
{
    return g_services ? g_services->sound.get() : nullptr;
}

int play(const std::string& path)
{
    SoundManagerInterface* manager = sound();
    return manager && !path.empty() ? manager->playSound(GfString(path.c_str())) : 0;
}

std::string systemSound(const char* name)
{
    return std::string(XmlDataPaths::getInstance()->getSystemSoundPath().c_str()) + name;
}

std::string projectSound(const char* name)
{
    return SipPanelHost::get()->projectSoundPath(name);
}

void playRinger(ztsip_dialog* dialog)
{
    const std::string from = dialog->stored ? ztsip_msg_get(dialog->stored, 9).text : "";
    const std::string caller = SipCallHooks::callerRingerPath(SipUserAgentManager::userPart(from.c_str()));
    if (play(caller) != 0)
        return;
    const std::string generic = projectSound("ringtone.wav");
    log()->Log(LogCat::Sip, LogLevel::Info, "Failed to find/play %s -- looking for user generic ringer %s",
        caller.c_str(), generic.c_str());
    if (play(generic) != 0)
        return;
    const std::string system = systemSound("ringtone.wav");
    log()->Log(LogCat::Sip, LogLevel::Info,
        "Failed to find/play user generic ringone -- playing default system ringer %s", system.c_str());
    play(system);
}

void playRingback()
{
    log()->Log(LogCat::Sip, LogLevel::Info, "No user defined ringer -- playing default ringback");
    if (play(projectSound("ringback.wav")) == 0)
        play(systemSound("ringback.wav"));
}

void ring(ztsip_dialog* dialog, uint32_t kind, bool replay)
{
    // A ring starts whatever plays; its replays leave a playing sound (a
    // longer ringer, a button's sound) alone.
    SoundManagerInterface* manager = sound();
    if (replay && manager && manager->getPlayingSoundId() != 0) {
        log()->Log(LogCat::Sip, LogLevel::Diag, "Ringer id %d is already playing", manager->getPlayingSoundId());
        return;
    }
    if (kind == 1) {
        playRingback();
        return;
    }
    SipUserAgent* agent = SipUserAgent::Instance();
    if (agent && (agent->GetPrivacy() || agent->GetAutoAnswer()))
        return;
    SipPanelHost::get()->noteUserActivity();
    playRinger(dialog);
}

void silence(ztsip_dialog*)
{
    if (SoundManagerInterface* manager = sound())
        manager->stopSound();
}

struct MediaHandle {
    IRtpStreamManager* media;
    ztsip_dialog* dialog;
    std::string callId;
};

// The first audio description of the dialog's settled session: its index,
// or -1 when there is none.
int audioMedia(const ztsdp_parms* sdp)
{
    for (int i = 0; i < sdp->media_count && i < c_ztsdpMaxMedia; ++i)
        if (sdp->media[i] && sdp->media[i]->type == 0)
            return i;
    return -1;
}

void* mediaStart(ztsip_dialog* dialog, int index)
{
    ztsip_msg* stored = dialog->stored;
    if (!stored || !stored->sdp || stored->sdp->media_count == 0)
        return nullptr;
    const ztsdp_parms* sdp = stored->sdp;
    const int m = audioMedia(sdp);
    if (m < 0)
        return nullptr;
    const ztsdp_media* media = sdp->media[m];
    const int payload = SipCallHooks::payloadType(media->formats, media->format_count);
    const uint16_t localPort = sdp->local[m].port ? sdp->local[m].port : dialog->media_ports[m];
    const bool ipv4 = sdp->remote[m].family == 1;
    const uint32_t remoteAddress = ipv4 ? sdp->remote[m].ipv4 : 0;
    const uint16_t remotePort = ipv4 ? sdp->remote[m].port : 0;
    const std::string callId = ztsip_msg_get(stored, 1).text;
    IRtpStreamManager* path = g_services ? g_services->callAudio.get() : nullptr;
    if (!path) {
        log()->Log(LogCat::Sip, LogLevel::Warn, "ztapp_media_start: call %s: no call media path", callId.c_str());
        return nullptr;
    }
    // A held peer ("c=IN IP4 0.0.0.0") or one without an IPv4 endpoint is
    // only listened to: sending to 0.0.0.0 would reach this host itself.
    const int direction = remoteAddress != 0 && remotePort != 0 ? 2 : 0;
    log()->Log(LogCat::Sip, LogLevel::Info,
        "ztapp_media_start: call %s, local port %d, remote port %d, payload %d, direction %d", callId.c_str(),
        localPort, remotePort, payload, direction);
    if (path->startStream(remoteAddress, remotePort, localPort, direction, payload, callId.c_str()) != 0)
        log()->Log(
            LogCat::Sip, LogLevel::Error, "ztapp_media_start: call %s: the streams did not start", callId.c_str());
    path->modifyCommand("TALK", 0, 0, 0, 0, 0);
    // The handle exists even when the start failed: its stop closes what
    // the start left open (the speech session).
    auto* handle = new MediaHandle { path, dialog, callId };
    dialog->media_handles[index] = handle;
    return handle;
}

void mediaStop(void* handle)
{
    auto* media = static_cast<MediaHandle*>(handle);
    log()->Log(LogCat::Sip, LogLevel::Info, "ztapp_media_stop: call %s", media->callId.c_str());
    media->media->EndStream(media->callId.c_str());
    delete media;
}

const ZtappHooks c_hooks = { ring, silence, mediaStart, mediaStop };

} // namespace

void SipCallHooks::install(const SipServices& services)
{
    g_services = services;
    ztapp_set_hooks(&c_hooks);
}

std::string SipCallHooks::callerRingerPath(const std::string& userPart)
{
    if (userPart.empty())
        return {};
    for (unsigned char c : userPart)
        if (!std::isalnum(c) && c != '-' && c != '_' && c != '+' && c != '.')
            return {};
    char name[c_ringerNameSize];
    if (static_cast<std::size_t>(std::snprintf(name, sizeof name, "ringer_%s.wav", userPart.c_str())) >= sizeof name)
        return {};
    return projectSound(name);
}

int SipCallHooks::payloadType(const unsigned short* formats, int count)
{
    for (int i = 0; i < count; ++i)
        if (formats[i] == 0 || formats[i] == 8)
            return formats[i];
    return 0;
}
