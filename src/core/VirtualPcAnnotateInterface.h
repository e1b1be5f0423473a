// Remote display and annotation (the VNC connection manager), registered by the platform's initialisation.
// The application's registry holds it (App::getVirtualPcAnnotate / App::setVirtualPcAnnotate); the
// subsystem that provides it adds the operations its users call.
#pragma once

class Button;
class Model;

class VirtualPcAnnotateInterface {
public:
    virtual ~VirtualPcAnnotateInterface() = default;

    // The page reader's factory of the "virtualPC" and "annotation" buttons:
    // the new element through out (owned by the caller), parent its page. The
    // defaults make nothing, so without a provider those buttons are dropped.
    virtual void createVirtualPc(Button** out, Model* parent)
    {
        (void)out;
        (void)parent;
    }
    virtual void createAnnotation(Button** out, Model* parent)
    {
        (void)out;
        (void)parent;
    }
};
