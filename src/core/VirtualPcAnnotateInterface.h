// Remote display and annotation (the VNC connection manager), registered by the platform's initialisation.
// The application's registry holds it (App::getVirtualPcAnnotate / App::setVirtualPcAnnotate); what its
// users call is declared in their own layers (the page reader's RemoteButtonFactory), and the subsystem
// that provides it implements those too.
#pragma once

class VirtualPcAnnotateInterface {
public:
    virtual ~VirtualPcAnnotateInterface() = default;
};
