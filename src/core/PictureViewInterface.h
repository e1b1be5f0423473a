// The picture viewer, registered by the platform's initialisation; null when there is none.
// The application's registry holds it (App::getPictureView / App::setPictureView); the
// subsystem that provides it adds the operations its users call.
#pragma once

class PictureViewInterface {
public:
    virtual ~PictureViewInterface() = default;
    // Starts the viewer; mode 1 is the console's.
    virtual void startPictureView(int mode) { (void)mode; }
};
