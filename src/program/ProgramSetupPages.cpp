#include "program/ProgramSetupPages.h"

#include "base/EventLogger.h"
#include "base/TimerInterface.h"
#include "core/App.h"
#include "core/SoundManagerInterface.h"
#include "event/CommunicationDispatcher.h"
#include "event/StringCommandDispatcher.h"
#include "kv/kvClock.h"
#include "phal/PHAL.h"
#include "phal/PHALKeeper.h"
#include "program/ProgramBtManager.h"
#include "program/ProgramLinkServices.h"
#include "program/ProgramSmartCardService.h"
#include "program/ProgramSoundPlayer.h"
#include "setup/ImageCacheControl.h"
#include "setup/Setup.h"
#include "setup/SetupAudio.h"
#include "setup/SetupBluetooth.h"
#include "setup/SetupCache.h"
#include "setup/SetupDiagnostics.h"
#include "setup/SetupEventHandler.h"
#include "setup/SetupNetwork.h"
#include "setup/SetupNfc.h"
#include "setup/SetupNotify.h"
#include "setup/SetupPageFactory.h"
#include "setup/SetupPasscode.h"
#include "setup/SetupPassword.h"
#include "setup/SetupPower.h"
#include "setup/SetupPowerPanelHost.h"
#include "setup/SetupSensor.h"
#include "setup/SetupSensorPanelHost.h"
#include "setup/SetupSip.h"
#include "setup/SetupSmartCard.h"
#include "setup/SetupStreamingVideo.h"
#include "setup/SetupTime.h"
#include "setup/SetupWeb.h"
#include "setup/VorpSetupMasterLink.h"
#include "setup/mesh/VorpMeshRadio.h"
#include "ui/panel/Panel.h"
#include "xml/XmlDataPaths.h"

std::unique_ptr<SetupPageManager> makeProgramSetupPage(
    SetupPageId id, Setup& owner, App& app, Panel& panel, StatManager& stats)
{
    switch (id) {
    case SetupPageId::Network: {
        // Wi-Fi security settings only where the platform has Wi-Fi (not on
        // the i.MX boards).
        PHAL* phal = PHALKeeper::getInstance()->phal();
        std::unique_ptr<WirelessSecurity> security;
        if (phal && phal->supportsWireless())
            security = std::make_unique<WirelessSecurity>(&owner.getHost(), *owner.getLocalInfo());
        return std::make_unique<SetupNetwork>(
            owner, std::make_unique<VorpSetupMasterLink>(programLinkServices()), std::move(security),
            [] { return std::make_unique<VorpMeshRadio>(); }, programTimers(), app.sipUserAgentRef());
    }
    case SetupPageId::Notify:
        // Made after the network page, whose master fields it refreshes.
        return std::make_unique<SetupNotify>(
            owner, owner.getSetupNetwork(), std::make_unique<VorpSetupMasterLink>(programLinkServices()),
            [&app](const GfString& reason) { app.exitP7(reason); }, programTimers());
    case SetupPageId::Password:
        return std::make_unique<SetupPassword>(owner, *owner.getLocalInfo());
    case SetupPageId::Power:
        return std::make_unique<SetupPower>(owner,
            std::make_unique<SetupPowerPanelHost>(panel, app.soundManagerRef(), app.matrixRef()),
            *owner.getLocalInfo());
    case SetupPageId::Sensor:
        return std::make_unique<SetupSensor>(owner,
            std::make_unique<SetupSensorPanelHost>(panel, app.matrixRef(), app.pictureViewRef()),
            *owner.getLocalInfo());
    case SetupPageId::Time:
        return std::make_unique<SetupTime>(
            owner, *owner.getLocalInfo(), *CommunicationDispatcher::getInstance(), kvClockGet, kvClockSet);
    case SetupPageId::Passcode:
        return std::make_unique<SetupPasscode>(owner, panel.passcode(), *owner.getLocalInfo());
    case SetupPageId::Web:
        return std::make_unique<SetupWeb>(owner, *owner.getLocalInfo(), *CommunicationDispatcher::getInstance());
    case SetupPageId::Sip:
        return std::make_unique<SetupSip>(owner, *owner.getLocalInfo(), app.sipUserAgentRef());
    case SetupPageId::StreamingVideo:
        return std::make_unique<SetupStreamingVideo>(owner, app.mediaManagerRef());
    case SetupPageId::Nfc:
        return std::make_unique<SetupNfc>(owner, *owner.getLocalInfo());
    case SetupPageId::SmartCard:
        // The page owns the reader service and switches it as its setting says.
        return std::make_unique<SetupSmartCard>(owner, &ProgramSmartCardService::make, *owner.getLocalInfo());
    case SetupPageId::Audio:
        // The system's and the project's sounds where the file loader finds them.
        return std::make_unique<SetupAudio>(
            owner, *owner.getLocalInfo(), std::make_unique<ProgramSoundPlayer>(app), *XmlDataPaths::getInstance());
    case SetupPageId::Cache:
        return std::make_unique<SetupCache>(owner, *owner.getLocalInfo(), *ImageCacheControl::program());
    case SetupPageId::Bluetooth:
        // The page owns the Bluetooth manager and starts it when realised.
        return std::make_unique<SetupBluetooth>(
            owner,
            [services = BtMachineServices { app.soundManagerRef(), app.setupRef() }](
                SetupBluetooth& page) { return ProgramBtManager::make(page, services); },
            *owner.getLocalInfo(), programTimers());
    case SetupPageId::Diagnostics:
        return std::make_unique<SetupDiagnostics>(
            owner, stats, *EventLogger::instance(), [] { CommunicationDispatcher::getInstance()->sendMasterStatus(); },
            programTimers());
    case SetupPageId::EventHandler:
        return std::make_unique<SetupEventHandler>(
            owner, *owner.getLocalInfo(), *StringCommandDispatcher::getInstance(), [&app] {
                SoundManagerInterface* sound = app.getSoundManager();
                return sound ? static_cast<int>(sound->getAudio()) : 0;
            });
    default:
        // The pages that need nothing of the program.
        return makeSetupPage(id, owner, panel.setup());
    }
}
