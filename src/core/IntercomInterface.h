// The intercom of the platform's SIP user agent, registered when the platform supports SIP.
// The application's registry holds it (App::getIntercom / App::setIntercom); the
// subsystem that provides it adds the operations its users call.
#pragma once

class IntercomInterface {
public:
    virtual ~IntercomInterface() = default;
};
