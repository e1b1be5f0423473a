// The telnet keeper, registered by the platform's constructor.
// The application's registry holds it (App::getTelnetInterface / App::setTelnetInterface).
// The settings store reports serial speed changes, the setup pages switch the
// SSH server, the control link prunes the login log about once an hour.
#pragma once

class TelnetInterface {
public:
    virtual ~TelnetInterface() = default;
    // Port 0 and the new serial speed code; the result is ignored.
    virtual int levelChanged(int /*port*/, int /*speed*/) { return 0; }
    // Opens the remote-debug login service on port, or closes it with 0.
    virtual int remoteDebug(int /*port*/) { return -1; }
    virtual void enableSshServer(bool /*enable*/) { }
    virtual void rotateLoginLog() { }
};
