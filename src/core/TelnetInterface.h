// The telnet keeper, registered by the platform's constructor.
// The application's registry holds it (App::getTelnetInterface / App::setTelnetInterface); the
// subsystem that provides it adds the operations its users call.
#pragma once

class TelnetInterface {
public:
    virtual ~TelnetInterface() = default;
};
