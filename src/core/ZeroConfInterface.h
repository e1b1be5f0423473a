// The zero-configuration service. Nothing registers one in this system: users treat null as absent.
// The application's registry holds it (App::getZeroConf / App::setZeroConf); the
// subsystem that provides it adds the operations its users call.
#pragma once

class ZeroConfInterface {
public:
    virtual ~ZeroConfInterface() = default;

    // The setup pages switch the announcements on and off (zeroConfEnable);
    // stop answers whether the service stopped.
    virtual void start() { }
    virtual bool stop() { return true; }
};
