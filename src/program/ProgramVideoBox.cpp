#include "program/ProgramVideoBox.h"

#include "core/App.h"
#include "core/MediaManagerInterface.h"
#include "media/IMXGstMediaManager.h"
#include "phal/PHAL.h"
#include "phal/PHALInfo.h"
#include "phal/PHALKeeper.h"
#include "setup/IMXSetup.h"
#include "ui/panel/Panel.h"
#include "vorp/VORPManager.h"

namespace {

constexpr int c_boxRecord = 9;

} // namespace

ProgramVideoBox::ProgramVideoBox(std::function<IMXSetup*()> setup, std::function<VORPManager*()> link)
    : m_setup(std::move(setup))
    , m_link(std::move(link))
{
}

void ProgramVideoBox::updateCardInfo(int slot, CardBase* card)
{
    if (IMXSetup* setup = m_setup())
        setup->updateCardInfo(slot, card);
}

void ProgramVideoBox::announceBox()
{
    PHAL* phal = PHALKeeper::getInstance()->phal();
    if (PHALInfo* info = phal ? phal->getPhalInfo() : nullptr)
        info->refreshDevices();
    if (VORPManager* link = m_link())
        link->updateDeviceInfo(c_boxRecord);
}

void ProgramVideoBox::updateVideoWindows()
{
    if (Panel* panel = Panel::Instance())
        panel->views().updateVideoWindows(true);
}

void ProgramVideoBox::restartStream(const GfString& url)
{
    if (IMXGstMediaManager* manager = IMXGstMediaManager::getInstance())
        manager->restart(url);
}

GfString ProgramVideoBox::currentStream()
{
    MediaManagerInterface* media = App::getInstance()->getMediaManager();
    const GfString* served = media ? media->server() : nullptr;
    return served ? *served : GfString();
}
