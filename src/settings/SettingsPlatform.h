// The platform's answers that the settings rules depend on, asked through
// PHALKeeper. Without a platform (tools, tests) each answers as the base
// platform does: every connection type valid, the panel timeout in minutes
// and optional, shutdown in minutes, the third roaming choice offered, no
// non-volatile store and no setup pages to refresh.
#pragma once

class DockingStation;

namespace SettingsPlatform {

bool isDeviceTrelnetValid(int value);
bool panelTimeoutInSeconds();
bool shutdownTimeoutInDays();
bool isPanelTimeoutRequired();
bool supportsRoamingA();
DockingStation* dockingStation();
// NvData::setNv on the platform's store; -1 without one.
int setNv(const char* name, const char* value);

// Setup-page refreshes.
void updateSetupButton();
void updatePowerSetup();
void updateSensorSetup();
void updateSetupScreen();
void updateInfoSetup();

} // namespace SettingsPlatform
