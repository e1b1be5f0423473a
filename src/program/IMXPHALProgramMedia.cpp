#include "core/App.h"
#include "media/CameraSource.h"
#include "media/IMXCameraManager.h"
#include "media/IMXGstMediaManager.h"
#include "media/IMXPhalVideo.h"
#include "media/IMXVideocomManager.h"
#include "program/IMXPHALProgramServices.h"

std::unique_ptr<PHALVideoRGB> IMXPHALProgramServices::createVideo()
{
    return std::make_unique<IMXPhalVideo>();
}

void IMXPHALProgramServices::registerMediaManager()
{
    static CameraSource cameras;
    IMXGstMediaManager::getInstance()->setCameraSourceFactory(&cameras);
    (m_app ? m_app : App::getInstance())->setMediaManager(IMXGstMediaManager::getInstance());
}

bool IMXPHALProgramServices::hasMediaManager()
{
    return (m_app ? m_app : App::getInstance())->getMediaManager() != nullptr;
}

void IMXPHALProgramServices::shutdownAllStreams()
{
    // The registered manager: App owns it and may have let it go already.
    auto* manager = dynamic_cast<IMXGstMediaManager*>((m_app ? m_app : App::getInstance())->getMediaManager());
    if (manager)
        manager->shutdownAllStreams();
}

void IMXPHALProgramServices::createVideocom()
{
    (m_app ? m_app : App::getInstance())->setVideocom(new IMXVideocomManager());
}

void IMXPHALProgramServices::switchCameraBus()
{
    IMXCameraManager::getInstance()->switchCameraBus(false, false);
}
