// The picture viewer, registered by the platform's initialisation; null when there is none.
// The application's registry holds it (App::getPictureView / App::setPictureView). The
// defaults answer as a panel without one.
#pragma once

#include "base/GfString.h"

class PictureViewInterface {
public:
    virtual ~PictureViewInterface() = default;
    // Mode 1: started by a user, with the control popup; mode 0: the idle
    // picture frame. 0 when started, 1 when refused.
    virtual int startPictureView(int mode)
    {
        (void)mode;
        return 1;
    }
    virtual void stopPictureView() { }
    virtual void addSearchPath(const GfString& path, bool flag) { (void)path, (void)flag; }
    virtual void removeSearchPath(const GfString& path) { (void)path; }
    // The full-screen display page, built once at the screen's size.
    virtual void createPictureViewPage(int width, int height) { (void)width, (void)height; }
    // The slide show (a USB drive's arrival stops and restarts it).
    virtual bool isRunning() { return false; }
    virtual GfString getDisplayPageName() { return {}; }
};
