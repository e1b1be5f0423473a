// The Bluetooth setup pages: Bluetooth on and off (1150), the device search
// (1151 start, 1152 stop, on "__setupConnectionNetworksBluetoothDeviceSearch"),
// the table of known and found devices (SiteSurveyBt), connect / disconnect
// (1153), remove (1154) and pair (1168) of the selected device, and the PIN
// keypad while a device pairs.
//
// The page owns the Bluetooth manager, which calls back from its dispatcher
// thread; a PIN request blocks that thread until the keypad answers, the
// entry is aborted or timer 404 ends it after 30 s. The PIN flags are
// atomics: the keypad's thread stores the PIN and sets "entered" before it
// clears "waiting".
#pragma once

#include "base/GfString.h"
#include "base/TimerInterface.h"
#include "setup/BtManagerInterface.h"
#include "setup/SetupBtScanElement.h"
#include "setup/SetupPageManager.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class LocalInfo;
class Setup;
class SiteSurveyBt;
class TimerManager;

class SetupBluetooth : public SetupPageManager, public TimerInterface {
public:
    static constexpr int c_pinTimerId = 404;
    static constexpr uint32_t c_pinWaitMs = 30000;
    static constexpr long c_pinPollMs = 1000;
    static constexpr const char* c_searchPage = "__setupConnectionNetworksBluetoothDeviceSearch";
    // The default PIN: four digits under this key of the product
    // configuration ("product.conf" beside the settings).
    static constexpr const char* c_pinKey = "bluetoothPin";

    using ManagerFactory = std::function<std::unique_ptr<BtManagerInterface>(SetupBluetooth&)>;
    // Where the default PIN is read: at construction and each time the PIN
    // keypad opens, so that a changed product configuration holds at once.
    using PinSource = std::function<GfString()>;

    // The manager is made by the factory with this page as its owner (none
    // without one: the page then only logs); the settings record and the
    // timers of its pairing steps. The default PIN is the product
    // configuration's unless another source is given; none when it has no
    // valid one.
    SetupBluetooth(Setup& owner, ManagerFactory factory, LocalInfo& settings, TimerManager& timers,
        PinSource defaultPin = &SetupBluetooth::productPin);
    static GfString productPin();
    ~SetupBluetooth() override;

    void realize() override;
    void checkChannelInput(uint16_t port, uint16_t channel, int state, VORPNotification* source) override;
    void timerDone(int id) override;
    // The call state of the headset goes to the manager's audio gateway.
    void setHeadsetCallState(int state) override { audioGatewayEvent(state); }

    bool isActive();
    int getPin() { return 0; }
    void setPin(const GfString& pin);
    void audioGatewayEvent(int code);

    // The manager's callbacks, on its dispatcher thread.
    void addDevice(const SetupBtScanElement* device, bool refresh);
    void updateDevice(const GfString& address, int connected);
    void removeDevice(const GfString& address, bool refresh);
    void controlsChange(bool adapterPresent);
    void showPairingInProgress(bool show);
    bool requestPinFromUser(GfString& pin, int deviceType);
    void pairingComplete(bool success);

    // The keypad's callbacks.
    void newPassKey(const char* key);
    bool abortPasskey(const char* reason);

    SiteSurveyBt* list() { return m_list.get(); }
    BtManagerInterface* manager() { return m_machine.get(); }
    // The pause of the PIN wait (tests drive it).
    void setPinPause(std::function<void(long)> pause) { m_pinPause = std::move(pause); }

private:
    bool managerAdapter();
    void refresh();
    bool searchPageShown();
    void flipBack();
    void disableDeviceButtons();
    void enable(uint32_t address, bool on);
    void warningText(const GfString& text);
    void refillList();

    Setup& m_owner;
    LocalInfo* m_localInfo;
    std::unique_ptr<SiteSurveyBt> m_list;
    std::atomic<bool> m_pinEntered { false };
    std::atomic<bool> m_waitingForPin { false };
    std::mutex m_pinMutex;
    GfString m_pin;
    PinSource m_defaultPin;
    std::atomic<bool> m_adapterPresent { false };
    std::function<void(long)> m_pinPause;
    std::unique_ptr<BtManagerInterface> m_machine;
};
