// The service registry: one pointer per platform service.
#include "core/App.h"

#include "core/ISipUserAgent.h"
#include "core/IntercomInterface.h"
#include "core/MatrixInterface.h"
#include "core/MediaManagerInterface.h"
#include "core/PictureViewInterface.h"
#include "core/SetupInterface.h"
#include "core/SoundManagerInterface.h"
#include "core/TelnetInterface.h"
#include "core/VideocomInterface.h"
#include "core/VirtualPcAnnotateInterface.h"
#include "core/ZeroConfInterface.h"

#include <algorithm>
#include <array>

namespace {
// The complete object behind an interface pointer, so that one object
// registered under two interfaces is known as one.
template <class T> const void* identity(T* service)
{
    return service ? dynamic_cast<const void*>(service) : nullptr;
}
} // namespace

bool App::serviceRegistered(const void* object) const
{
    const void* registered[] = {
        identity(m_soundManager.load()),
        identity(m_mediaManager.load()),
        identity(m_setup.load()),
        identity(m_matrix.load()),
        identity(m_telnet.load()),
        identity(m_annotate.load()),
        identity(m_intercom.load()),
        identity(m_sipUserAgent.load()),
        identity(m_pictureView.load()),
        identity(m_zeroConf.load()),
        identity(m_videocom.load()),
    };
    return std::find(std::begin(registered), std::end(registered), object) != std::end(registered);
}

template <class T> void App::replaceService(std::atomic<T*>& slot, T* next)
{
    T* previous = slot.exchange(next);
    if (previous && previous != next && !serviceRegistered(identity(previous)))
        delete previous;
}

void App::deleteServices()
{
    replaceService(m_soundManager, static_cast<SoundManagerInterface*>(nullptr));
    replaceService(m_mediaManager, static_cast<MediaManagerInterface*>(nullptr));
    replaceService(m_setup, static_cast<SetupInterface*>(nullptr));
    replaceService(m_matrix, static_cast<MatrixInterface*>(nullptr));
    replaceService(m_telnet, static_cast<TelnetInterface*>(nullptr));
    replaceService(m_annotate, static_cast<VirtualPcAnnotateInterface*>(nullptr));
    replaceService(m_intercom, static_cast<IntercomInterface*>(nullptr));
    replaceService(m_sipUserAgent, static_cast<ISipUserAgent*>(nullptr));
    replaceService(m_pictureView, static_cast<PictureViewInterface*>(nullptr));
    replaceService(m_zeroConf, static_cast<ZeroConfInterface*>(nullptr));
    replaceService(m_videocom, static_cast<VideocomInterface*>(nullptr));
    m_dspSound.store(nullptr);
}

void App::setSoundManager(SoundManagerInterface* soundManager)
{
    replaceService(m_soundManager, soundManager);
}

void App::setMediaManager(MediaManagerInterface* mediaManager)
{
    replaceService(m_mediaManager, mediaManager);
}

void App::setSetup(SetupInterface* setup)
{
    replaceService(m_setup, setup);
}

void App::setMatrixInterface(MatrixInterface* matrix)
{
    replaceService(m_matrix, matrix);
}

void App::setTelnetInterface(TelnetInterface* telnet)
{
    replaceService(m_telnet, telnet);
}

void App::setVirtualPcAnnotate(VirtualPcAnnotateInterface* annotate)
{
    replaceService(m_annotate, annotate);
}

void App::setIntercom(IntercomInterface* intercom)
{
    replaceService(m_intercom, intercom);
}

void App::setSipUserAgent(ISipUserAgent* userAgent)
{
    replaceService(m_sipUserAgent, userAgent);
}

void App::setPictureView(PictureViewInterface* pictureView)
{
    replaceService(m_pictureView, pictureView);
}

void App::setZeroConf(ZeroConfInterface* zeroConf)
{
    replaceService(m_zeroConf, zeroConf);
}

void App::setVideocom(VideocomInterface* videocom)
{
    replaceService(m_videocom, videocom);
}
