// The program's start-up steps above the core: App::init and App::run call
// them in their fixed order. The files come from the file loader
// (XmlFileLoader), safe mode from the local settings (LocalInfo), the border
// pre-cache thread from the border registry (BorderManager). Steps whose
// subsystem the program does not have yet keep AppStartup's neutral answer.
#pragma once

#include "core/AppStartup.h"

#include <memory>

class C2dFallbackStatistics;
class LocalInfo;
class Panel;
class XmlFileLoader;

class ProgramStartup : public AppStartup {
public:
    // The file loader and the settings record it reads into; neither is
    // owned.
    ProgramStartup(XmlFileLoader& loader, LocalInfo& settings);
    // Takes its fallback statistics back from the screen painter.
    ~ProgramStartup() override;

    void setDataDirectories(const GfString& dataDirectory, const GfString& projectDirectory) override;
    // The settings' profile manager, on the loader's paths.
    ProfileManagerInterface* createProfileManager() override;
    void loadSystemFiles() override;
    void loadSetupPages() override;
    void startBorderPreCache() override;
    void loadProjectFiles() override;
    void stopBorderPreCache() override;
    // The statistics registry, made here on the main thread before the
    // control link starts, so that its windows and time origin start with
    // the program rather than with the first thread that asks. The screen
    // painter's fallbacks to software are counted in it from then on.
    void createStatManager() override;
    bool isSafeMode() override;
    void setSafeMode(int value) override;
    // The keyboard and mouse pass-through masters, on the platform's input
    // manager.
    void setupPassThrough() override;

    // The panel's steps; without an installed panel they do nothing.
    void checkScreen(bool restartAllowed) override;
    void initPanel() override;
    void showPowerUpPopups() override;

    // The panel becomes what the loads fill, what pages, models and views
    // ask and what the drawing engine tells of its passes, and the element
    // views are installed, and the panel is handed the application's
    // services; before App::init. Not owned.
    void installPanel(Panel* panel);

private:
    XmlFileLoader* m_loader;
    LocalInfo* m_settings;
    Panel* m_panel = nullptr;
    std::unique_ptr<C2dFallbackStatistics> m_c2dFallbacks;
};
