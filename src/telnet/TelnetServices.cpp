#include "telnet/TelnetServices.h"

#include "core/App.h"

TelnetServices TelnetServices::of(const App& app)
{
    return TelnetServices {
        .setup = app.setupRef(),
        .mediaManager = app.mediaManagerRef(),
        .profileManager = app.profileManagerRef(),
        .pictureView = app.pictureViewRef(),
        .telnet = app.telnetRef(),
        .zeroConf = app.zeroConfRef(),
    };
}
