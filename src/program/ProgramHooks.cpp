#include "program/ProgramHooks.h"

#include "audio/PanelPosition.h"
#include "graphics/GfImageCacheManager.h"
#include "phal/PHAL.h"
#include "phal/PHALKeeper.h"
#include "sip/SipPanelHost.h"
#include "telnet/TelnetLink.h"
#include "ui/panel/Panel.h"
#include "ui/widgets/StateFiles.h"
#include "vorp/FileTransferRoom.h"
#include "vorp/VORPManager.h"

#include <atomic>

namespace {

// The user agent's wake-up, report port and ringers, from the panel.
class PanelSipHost : public SipPanelHost {
public:
    void setPanel(Panel* panel) { m_panel.store(panel); }
    void noteUserActivity() override
    {
        if (Panel* panel = m_panel.load())
            panel->noteUserActivity();
    }
    uint32_t voipCommandPort() override
    {
        Panel* panel = m_panel.load();
        return panel ? panel->setup().voipCommandPort : SipPanelHost::voipCommandPort();
    }
    std::string projectSoundPath(const char* name) override { return StateFiles::soundPath(GfString(name)).c_str(); }

private:
    std::atomic<Panel*> m_panel { nullptr };
};

// The console's mesh settings, to the platform's link manager.
class PlatformTelnetLink : public TelnetLink {
public:
    void meshSettingsChanged() override
    {
        PHAL* phal = PHALKeeper::getInstance()->phal();
        if (VORPManager* link = phal ? VORPManager::of(phal->getVorpManager()) : nullptr)
            link->updateTransportSettings(VORPManager::MeshBit);
    }
};

// The file transfer's room: the flash copy of the image cache gives its room
// to the files.
class ImageCacheRoom : public FileTransferRoom {
public:
    void makeRoom() override { GfImageCacheManager::getInstance()->purgeCache(GfImageCacheManager::c_purgeImageNv); }
};

} // namespace

namespace ProgramHooks {

void install(Panel& panel)
{
    // The call and the mixer follow the position the panel's input takes
    // from the sensor.
    PanelPosition::setRaisedQuery([&panel] { return panel.input().isFlippedUp(); });
    static PanelSipHost sipHost;
    sipHost.setPanel(&panel);
    SipPanelHost::set(&sipHost);
    static PlatformTelnetLink telnetLink;
    TelnetLink::set(&telnetLink);
    static ImageCacheRoom imageCacheRoom;
    FileTransferRoom::set(&imageCacheRoom);
}

} // namespace ProgramHooks
