/*
 * Gathers the application's service slots into one set for a panel, and supplies a shared empty
 * set for panels without one.
 */
#include "ui/panel/PanelServices.h"

#include "core/App.h"

const PanelServices& noPanelServices()
{
    // Built on first use and kept until exit, so callers may hold the reference.
    static const PanelServices none;
    return none;
}

PanelServices panelServicesOf(const App& app)
{
    PanelServices services;
    services.soundManager = app.soundManagerRef();
    services.mediaManager = app.mediaManagerRef();
    services.setup = app.setupRef();
    services.pictureView = app.pictureViewRef();
    services.profileManager = app.profileManagerRef();
    services.intercom = app.intercomRef();
    services.callAudio = app.dspSoundRef();
    services.sipUserAgent = app.sipUserAgentRef();
    services.videocom = app.videocomRef();
    services.virtualPcAnnotate = app.virtualPcAnnotateRef();
    return services;
}
