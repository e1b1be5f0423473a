// The host of the panel keeper's sessions in the console tests: the console
// on, no security profile, passcode "1234", product "Panel" at "v9" (the
// names the recorded outputs hold).
#pragma once

#include "telnet/TelnetHost.h"

class PanelTelnetHost : public TelnetHost {
public:
    bool telnetActive() override { return true; }
    int securityProfile() override { return 0; }
    GfString protectedPasscode() override { return "1234"; }
    GfString productName() override { return "Panel"; }
    GfString firmwareVersion() override { return "v9"; }
};
