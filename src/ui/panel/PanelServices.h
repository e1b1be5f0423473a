// The application's services that the panel and its parts use: the maker of
// the panel hands them over once (Panel::setServices), before the project
// loads, and every part reads the panel's set. Each is a view of the
// registry's slot, so a service registered after the panel was handed its
// set is seen too. A service never handed over (tools, tests of one part)
// reads null, and what would use it does nothing, as when nothing is
// registered.
#pragma once

#include "core/ServiceRef.h"

#include <atomic>

class App;
class IRtpStreamManager;
class ISipUserAgent;
class IntercomInterface;
class MediaManagerInterface;
class PictureViewInterface;
class ProfileManagerInterface;
class SetupInterface;
class SoundManagerInterface;
class VideocomInterface;
class VirtualPcAnnotateInterface;

// A view of a slot where nothing is ever registered.
template <class T> ServiceRef<T> noService()
{
    static const std::atomic<T*> none { nullptr };
    return ServiceRef<T>(none);
}

struct PanelServices {
    ServiceRef<SoundManagerInterface> soundManager = noService<SoundManagerInterface>();
    ServiceRef<MediaManagerInterface> mediaManager = noService<MediaManagerInterface>();
    ServiceRef<SetupInterface> setup = noService<SetupInterface>();
    ServiceRef<PictureViewInterface> pictureView = noService<PictureViewInterface>();
    ServiceRef<ProfileManagerInterface> profileManager = noService<ProfileManagerInterface>();
    ServiceRef<IntercomInterface> intercom = noService<IntercomInterface>();
    ServiceRef<IRtpStreamManager> callAudio = noService<IRtpStreamManager>();
    ServiceRef<ISipUserAgent> sipUserAgent = noService<ISipUserAgent>();
    ServiceRef<VideocomInterface> videocom = noService<VideocomInterface>();
    ServiceRef<VirtualPcAnnotateInterface> virtualPcAnnotate = noService<VirtualPcAnnotateInterface>();
};

// The set of a panel that was handed none: every service reads null.
const PanelServices& noPanelServices();
// The application's slots of these services, for the panel's maker.
PanelServices panelServicesOf(const App& app);
