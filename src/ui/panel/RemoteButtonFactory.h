// The page reader's factory of the "virtualPC" and "annotation" buttons. The
// remote-display service registered with the application provides it; the
// defaults make nothing, so without a provider those buttons are dropped.
#pragma once

#include "core/VirtualPcAnnotateInterface.h"

class Button;
class Model;

class RemoteButtonFactory {
public:
    virtual ~RemoteButtonFactory() = default;

    // The factory of the registered service; null when there is none or it
    // makes no buttons.
    static RemoteButtonFactory* of(VirtualPcAnnotateInterface* service)
    {
        return dynamic_cast<RemoteButtonFactory*>(service);
    }

    // The new element through out (owned by the caller), parent its page.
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
