#include "setup/SetupPageFactory.h"

#include "setup/SetupCalibrationDevice.h"
#include "setup/SetupInfo.h"
#include "setup/SetupPageManager.h"

std::unique_ptr<SetupPageManager> makeSetupPage(SetupPageId id, Setup& owner, const PanelSetup& panelSetup)
{
    switch (id) {
    case SetupPageId::Info:
        return std::make_unique<SetupInfo>(owner, panelSetup);
    case SetupPageId::CalibrationDevice:
        return std::make_unique<SetupCalibrationDevice>(owner);
    default:
        return nullptr;
    }
}
