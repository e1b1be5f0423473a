// The SIP user agent, registered when the platform supports SIP.
// The application's registry holds it (App::getSipUserAgent / App::setSipUserAgent); the
// subsystem that provides it adds the operations its users call.
#pragma once

class ISipUserAgent {
public:
    virtual ~ISipUserAgent() = default;
    // Ends the registration, the calls and the gateway connection.
    virtual void Disconnect() { }
    // Reads the SIP settings again and registers with them.
    virtual void ConfigUpdate() { }
};
