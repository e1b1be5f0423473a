#include "core/App.h"
#include "media/CameraSource.h"
#include "media/CardManager.h"
#include "media/IMXCameraManager.h"
#include "media/IMXGstMediaManager.h"
#include "media/IMXPhalVideo.h"
#include "media/IMXVideocomManager.h"
#include "program/IMXPHALProgramServices.h"

std::unique_ptr<PHALVideoRGB> IMXPHALProgramServices::createVideo()
{
    return std::make_unique<IMXPhalVideo>(CardManager::getInstance());
}

void IMXPHALProgramServices::registerMediaManager()
{
    static CameraSource cameras;
    IMXGstMediaManager* manager = IMXGstMediaManager::getInstance(app().soundManagerRef());
    manager->setCameraSourceFactory(&cameras);
    app().setMediaManager(manager);
}

bool IMXPHALProgramServices::hasMediaManager()
{
    return app().getMediaManager() != nullptr;
}

void IMXPHALProgramServices::shutdownAllStreams()
{
    // The registered manager: App owns it and may have let it go already.
    auto* manager = dynamic_cast<IMXGstMediaManager*>(app().getMediaManager());
    if (manager)
        manager->shutdownAllStreams();
}

void IMXPHALProgramServices::createVideocom()
{
    // The registered manager: App owns it and may let it go first.
    App& app = this->app();
    app.setVideocom(
        new IMXVideocomManager([&app] { return dynamic_cast<IMXGstMediaManager*>(app.getMediaManager()); }));
}

void IMXPHALProgramServices::switchCameraBus()
{
    IMXCameraManager::getInstance()->switchCameraBus(false, false);
}
