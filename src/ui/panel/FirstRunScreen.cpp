#include "ui/panel/FirstRunScreen.h"

#include "base/Logger.h"
#include "settings/LocalInfo.h"

bool FirstRunScreen::decide(LocalInfo& local, const Platform& platform, bool restartAllowed)
{
    const uint32_t firstRun = local.get(&LocalRecord::firstRun);
    if (firstRun == 0) {
        return false;
    }
    bool changed = false;
    const LocalRecord record = local.snapshot();
    if (firstRun == 1 && record.contrast != platform.defaultRefresh) {
        local.setContrast(platform.defaultRefresh);
        changed = true;
    }
    if ((firstRun == 1 || firstRun == 2)
        && (record.screenWidth != platform.width || record.screenHeight != platform.height
            || record.screenRefresh != platform.refresh || record.screenDescription != platform.description)) {
        local.setScreen(platform.width, platform.height, platform.refresh, platform.description.c_str());
        changed = true;
    }
    if (record.touchWidth != platform.touchWidth || record.touchHeight != platform.touchHeight) {
        local.setTouch(platform.touchWidth, platform.touchHeight);
    }
    if (local.get(&LocalRecord::brightness) < c_weakLevel) {
        local.setBrightness(c_raisedLevel);
    }
    if (local.get(&LocalRecord::contrast) < c_weakLevel) {
        local.setContrast(c_raisedLevel);
    }
    local.setFirstRun(0);
    if (!changed) {
        return false;
    }
    Logger* log = Logger::Instance();
    if (local.isDirty()) {
        log->Log(LogCat::Misc, LogLevel::Error,
            "Panel::checkScreen() first-run settings not saved - going on without a restart");
        return false;
    }
    if (local.isFileUnreadable()) {
        // Defaults after a damaged file are no fresh panel: the program goes
        // on with the screen it has rather than end at its first start.
        log->Log(LogCat::Misc, LogLevel::Warn,
            "Panel::checkScreen() screen mode set on defaults of an unreadable local.leq - going on without a "
            "restart");
        return false;
    }
    if (!restartAllowed) {
        log->Log(LogCat::Misc, LogLevel::Warn, "Panel::checkScreen() screen mode changed - restart not allowed now");
        return false;
    }
    return true;
}
