#include "setup/SetupPageFactory.h"

#include "setup/SetupCalibrationDevice.h"
#include "setup/SetupInfo.h"
#include "setup/SetupPageManager.h"

std::unique_ptr<SetupPageManager> makeSetupPage(SetupPageId id, Setup& owner)
{
    switch (id) {
    case SetupPageId::Info:
        return std::make_unique<SetupInfo>(owner);
    case SetupPageId::CalibrationDevice:
        return std::make_unique<SetupCalibrationDevice>(owner);
    default:
        return nullptr;
    }
}
