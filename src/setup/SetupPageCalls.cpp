// The calls of the other subsystems that the setup object hands to one of
// its page managers.
#include "base/Logger.h"
#include "settings/LocalInfo.h"
#include "setup/Setup.h"
#include "setup/SetupPasscode.h"
#include "setup/SetupPassword.h"
#include "setup/SetupSensor.h"
#include "setup/SetupSip.h"
#include "setup/SetupWeb.h"

namespace {

template <class Page> Page* pageOf(Setup& setup, SetupPageId id)
{
    return dynamic_cast<Page*>(setup.getSetupPage(id));
}

} // namespace

const PasswordRuleSet* Setup::getPasswordRules()
{
    SetupPassword* password = pageOf<SetupPassword>(*this, SetupPageId::Password);
    return password ? password->rules() : nullptr;
}

void Setup::showPasswordRuleWarning()
{
    if (SetupPassword* password = pageOf<SetupPassword>(*this, SetupPageId::Password))
        password->showRuleWarning();
    else
        Logger::Instance()->Log(LogCat::Setup, LogLevel::Warn, "No password object present");
}

void Setup::setupApiClearUserList()
{
    if (SetupPasscode* passcode = pageOf<SetupPasscode>(*this, SetupPageId::Passcode))
        passcode->clearUsers();
}

void Setup::setupApiReloadSip()
{
    if (SetupSip* sip = pageOf<SetupSip>(*this, SetupPageId::Sip)) {
        sip->loadSettings();
        sip->updateScreen(0, false);
    }
}

void Setup::setupApiSetWebConnections(int count)
{
    if (SetupWeb* web = pageOf<SetupWeb>(*this, SetupPageId::Web))
        web->setCurrentConnect(count);
}

void Setup::securityProfileChanged()
{
    setupApiClearUserList();
    if (SetupPassword* password = pageOf<SetupPassword>(*this, SetupPageId::Password))
        password->updateRules();
}

namespace {

// What the sensor page answers, 0 without one.
template <class Ask> int askSensor(Setup& setup, Ask ask)
{
    SetupSensor* sensor = pageOf<SetupSensor>(setup, SetupPageId::Sensor);
    return sensor ? ask(*sensor) : 0;
}

} // namespace

void Setup::setupApiSetMotionBeep(bool on)
{
    askSensor(*this, [&](SetupSensor& sensor) { return sensor.setMotionBeep(on ? 1 : 0), 0; });
}

int Setup::setupApiGetMotionLevel()
{
    return askSensor(*this, [](SetupSensor& sensor) { return sensor.getMotionLevel(); });
}

int Setup::setupApiGetMotionThreshold()
{
    return askSensor(*this, [](SetupSensor& sensor) { return sensor.getMotionThreshold(); });
}

int Setup::setupApiGetLightLux()
{
    return askSensor(*this, [](SetupSensor& sensor) { return sensor.getLightLux(); });
}

int Setup::setupApiGetLightAverage()
{
    return askSensor(*this, [](SetupSensor& sensor) { return sensor.getAverageLight(); });
}

int Setup::setupApiGetBacklightLevel()
{
    return askSensor(*this, [](SetupSensor& sensor) { return sensor.getBacklightLevel(); });
}

int Setup::setupApiGetSensorLevel()
{
    return askSensor(*this, [](SetupSensor& sensor) { return sensor.getLightPercent(); });
}

int Setup::setupApiGetSensorThreshold()
{
    return askSensor(
        *this, [&](SetupSensor&) { return static_cast<int>(m_localInfo->get(&LocalRecord::lightDimMax)); });
}

int Setup::setupApiLightCalibration(int value)
{
    return askSensor(*this, [&](SetupSensor& sensor) { return sensor.setLightCalibration(value); });
}

int Setup::setupApiGetMotionTestState()
{
    return askSensor(*this, [](SetupSensor& sensor) { return sensor.isMotionTestRunning() ? 1 : 0; });
}

// Pushes of the sensor page's buttons, as a touch on them makes.
void Setup::setupApiToggleMotion()
{
    channelInput(0, 163, 1, nullptr);
}

void Setup::setupApiStartMotionTest()
{
    channelInput(0, 179, 1, nullptr);
}

void Setup::setupApiSetIrFrequency(bool on)
{
    channelInput(0, on ? 855 : 854, 1, nullptr);
}
