// The application's services the console reaches: handed by the program to
// the keeper and the panel host, and by the keeper to every session it
// makes. Each is a view of the application's slot, so a service registered
// after the console started (the setup pages, the media manager) is seen by
// the sessions already running.
#pragma once

#include "core/ServiceRef.h"

class App;
class MediaManagerInterface;
class PictureViewInterface;
class ProfileManagerInterface;
class SetupInterface;
class TelnetInterface;
class ZeroConfInterface;

struct TelnetServices {
    ServiceRef<SetupInterface> setup;
    ServiceRef<MediaManagerInterface> mediaManager;
    ServiceRef<ProfileManagerInterface> profileManager;
    ServiceRef<PictureViewInterface> pictureView;
    // The console's own keeper as the program registered it: the remote-debug
    // login service goes through it.
    ServiceRef<TelnetInterface> telnet;
    ServiceRef<ZeroConfInterface> zeroConf;

    // The slots of that application.
    static TelnetServices of(const App& app);
};
