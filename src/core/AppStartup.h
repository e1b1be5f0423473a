// The steps of the application's start-up that belong to the subsystems above
// the core: the file loader, settings, the panel, the setup pages, input and
// statistics. App::init and App::run call them in their fixed order; the
// program registers an implementation that forwards to those subsystems. Each
// operation of this base does nothing, so a core without them (tests, tools)
// starts with nothing loaded and no panel.
#pragma once

#include "base/GfString.h"

class ProfileManagerInterface;

class AppStartup {
public:
    virtual ~AppStartup() = default;

    // The file loader's data directory (root + "/user/") and project
    // directory name ("QELPanel/").
    virtual void setDataDirectories(const GfString& dataDirectory, const GfString& projectDirectory);
    // A new profile manager (the application owns it); null for none.
    virtual ProfileManagerInterface* createProfileManager();
    // Local settings, passcodes, drawing resources, fonts.
    virtual void loadSystemFiles();
    virtual void loadSetupPages();
    virtual void startBorderPreCache();
    virtual void loadProjectFiles();
    virtual void stopBorderPreCache();
    // LocalInfo's safeMode.
    virtual bool isSafeMode();
    virtual void setSafeMode(int value);
    // The panel's screen and touch settings. A first run may end the process
    // so that it starts again with the new screen mode; restartAllowed is
    // true only on the first start after a good one, so that a start after
    // a failed one (say, the first-run marker could not be saved) goes on
    // instead of restarting for ever.
    virtual void checkScreen(bool restartAllowed);
    virtual void createStatManager();
    // The panel's start-up: ports, the command parser on every port, the first page.
    virtual void initPanel();
    // The input manager's keyboard and mouse pass-through masters.
    virtual void setupPassThrough();
    virtual void showPowerUpPopups();
};
