// The SIP user agent, registered when the platform supports SIP.
// The application's registry holds it (App::getSipUserAgent / App::setSipUserAgent); the
// subsystem that provides it adds the operations its users call.
#pragma once

class ISipUserAgent {
public:
    virtual ~ISipUserAgent() = default;
};
