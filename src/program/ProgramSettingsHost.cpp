/*
 * Gives the settings layer its way to the sound manager, telnet, the cradle latch, string sending
 * and the keyboard. The object is the current host from construction to destruction, when the
 * previous host returns. Calls that go through App check that it and the wanted service exist, and
 * otherwise fall back or do nothing.
 */
#include "program/ProgramSettingsHost.h"

#include "base/nStringVariant.h"
#include "core/App.h"
#include "core/SoundManagerInterface.h"
#include "core/TelnetInterface.h"
#include "event/StringCommandDispatcher.h"
#include "matrix/MatrixInputManager.h"
#include "settings/Passcode.h"
#include "ui/panel/KeyboardRouter.h"
#include "ui/panel/Page.h"
#include "ui/panel/Panel.h"

namespace {

// The latch message carries whether codes are required to undock.
bool codesRequired()
{
    // With no passcode store, codes count as required.
    Passcode* store = Panel::Instance()->passcode();
    return store == nullptr || store->isEnabled();
}

// The sensor microcontroller's manager, where the board has one.
MatrixInputManager* sensorManager()
{
    App* app = App::m_pInstance;
    // The cast gives null both for no matrix interface and for one of another kind.
    return app ? dynamic_cast<MatrixInputManager*>(app->getMatrixInterface()) : nullptr;
}

} // namespace

ProgramSettingsHost::ProgramSettingsHost()
    : m_previous(SettingsHost::set(this))
{
}

ProgramSettingsHost::~ProgramSettingsHost()
{
    SettingsHost::set(m_previous);
}

int ProgramSettingsHost::currentAudioDevice()
{
    App* app = App::m_pInstance;
    SoundManagerInterface* sound = app ? app->getSoundManager() : nullptr;
    if (sound == nullptr)
        return SettingsHost::currentAudioDevice();
    const SoundManagerDeviceType device = sound->getAudio();
    // A device outside the range from internal to Bluetooth headset is reported as the internal
    // one.
    return device >= SoundDeviceInternal && device <= SoundDeviceBtHeadset ? device : SoundDeviceInternal;
}

void ProgramSettingsHost::serialSpeedChanged(uint32_t speedCode)
{
    App* app = App::m_pInstance;
    if (TelnetInterface* telnet = app ? app->getTelnetInterface() : nullptr)
        telnet->levelChanged(0, static_cast<int>(speedCode));
}

// A board without the microcontroller has no latch to drive: done.
bool ProgramSettingsHost::lockCradle()
{
    MatrixInputManager* manager = sensorManager();
    // True therefore means either that the manager succeeded or that there is no latch, not that a
    // latch has moved.
    return manager == nullptr || manager->lockCradle(codesRequired());
}

bool ProgramSettingsHost::unlockCradle()
{
    MatrixInputManager* manager = sensorManager();
    return manager == nullptr || manager->unlockCradle(codesRequired());
}

void ProgramSettingsHost::sendString(uint16_t port, const GfString& text)
{
    // The variant is local, so the pointer passed below is valid only during the call.
    nStringVariant string(1);
    string = text.c_str();
    StringCommandDispatcher::getInstance()->sendString(port, &string);
}

void ProgramSettingsHost::sendPageTrackingString()
{
    Panel::Instance()->flipper().sendPageTrackingString();
}

bool ProgramSettingsHost::showKeyboard(const GfString& popupName, const GfString& initialText, const char* prompt,
    void* owner, KeyboardCallback onDone, KeyboardCallback onAbort)
{
    // The router's call is not checked: the true that follows says only that the request was
    // handed on.
    Panel::Instance()->keyboard().router().showKeyboard(popupName, initialText.c_str(), prompt, owner, onDone, onAbort);
    return true;
}
