#include "ui/panel/PanelVideoCommands.h"

#include "core/MediaManagerInterface.h"
#include "core/PictureViewInterface.h"
#include "core/SetupInterface.h"
#include "core/VideocomInterface.h"
#include "event/CommandData.h"
#include "phal/PHAL.h"
#include "phal/PHALKeeper.h"
#include "settings/LocalInfo.h"

namespace {

VideocomInterface* videocom(const PanelServices& services)
{
    PHAL* phal = PHALKeeper::getInstance()->phal();
    if (phal == nullptr || !phal->supportsVideoCom())
        return nullptr;
    return services.videocom.get();
}

} // namespace

bool PanelVideoCommands::execute(CommandData& data)
{
    switch (data.id) {
    case c_videoCallStart: {
        CmdTextWordsRecord& call = data.record<CmdTextWordsRecord>();
        call.text[CommandData::c_textSize - 1] = '\0';
        if (VideocomInterface* sender = videocom(m_services))
            sender->startSending(call.text, call.values[0]);
        return true;
    }
    case c_videoCallEnd:
        if (VideocomInterface* sender = videocom(m_services))
            sender->stopSending();
        return true;
    case c_pictureView:
        pictureView(data.record<CmdWordsRecord>().values[0]);
        return true;
    case c_mediaMute:
        mediaMute(data);
        return true;
    default:
        return false;
    }
}

void PanelVideoCommands::pictureView(uint16_t mode)
{
    PictureViewInterface* viewer = m_services.pictureView.get();
    if (viewer == nullptr)
        return;
    const auto stopRunning = [viewer] {
        if (viewer->isRunning())
            viewer->stopPictureView();
    };
    switch (mode) {
    case 0:
        stopRunning();
        break;
    case 1:
        stopRunning();
        viewer->startPictureView(1);
        break;
    case 2:
        LocalInfo::getInstance()->setPicViewPreviewEnable(1);
        break;
    case 3:
        LocalInfo::getInstance()->setPicViewPreviewEnable(0);
        break;
    case 4:
        stopRunning();
        viewer->startPictureView(0);
        break;
    default:
        break;
    }
    if (SetupInterface* setup = m_services.setup.get())
        setup->setupApiRefresh();
}

void PanelVideoCommands::mediaMute(CommandData& data)
{
    MediaManagerInterface* media = m_services.mediaManager.get();
    if (media == nullptr)
        return;
    CmdMediaManagerRecord& mute = data.record<CmdMediaManagerRecord>();
    mute.text[CommandData::c_textSize - 1] = '\0';
    const GfString url(mute.text);
    // The command names audio first, then video.
    media->muteAudio(url, mute.first != 0);
    media->muteVideo(url, mute.second != 0);
}
