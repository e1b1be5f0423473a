// Remote display and annotation (the VNC connection manager), registered by the platform's initialisation.
// The application's registry holds it (App::getVirtualPcAnnotate / App::setVirtualPcAnnotate); the
// subsystem that provides it adds the operations its users call.
#pragma once

class VirtualPcAnnotateInterface {
public:
    virtual ~VirtualPcAnnotateInterface() = default;
};
