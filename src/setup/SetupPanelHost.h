// The program's SetupHost: the command parser, the dispatchers and the panel.
#pragma once

#include "setup/SetupHost.h"

class InputManager;
class Panel;

class SetupPanelHost : public SetupHost {
public:
    explicit SetupPanelHost(Panel& panel);

    void command(const GfString& text) override;
    void setChannel(uint16_t channel, int state) override;
    void sendLevel(uint16_t level, uint8_t value) override;
    void sendLevel16(uint16_t level, uint16_t value) override;
    void applyDisplayTimeout(uint32_t value) override;
    void setIdleTimeout(uint32_t minutes) override;
    void registerRouter(Router* router) override;
    void unregisterRouter(Router* router) override;
    void flipToPage(const GfString& name) override;
    void showKeyboard(const GfString& popup, const GfString& initial, const GfString& prompt, void* owner,
        KeyboardCallback onDone) override;
    void attachPopup(const GfString& popup, const GfString& page) override;
    void detachPopupAnywhere(const GfString& popup) override;
    bool isPopup(const GfString& name) override;
    GfString currentPageName() override;
    bool leaveSetupPages() override;
    void cancelCalibration() override;
    void reboot() override;
    void shutdown() override;
    void sendShutdownString() override;
    void startCalibration() override;
    bool hasTouchAdjustment() override;
    void showTouchAdjustment() override;
    GfString systemSoundPath(const GfString& name) override;
    // "securePassword" of the product configuration ("product.conf" beside
    // the project root), 8 characters at least.
    GfString secureDefaultPassword() override;
    void invalidateScreen() override;
    void sendFocusColor(int code, uint32_t colour) override;
    bool hasPopup(const GfString& popup) override;
    void detachPopup(const GfString& popup) override;
    int screenWidth() override;
    int screenHeight() override;
    void showKeyboard(
        const GfString& popup, const char* initial, const char* prompt, void* owner, SetupKeyboardDone done) override;
    void setLevelValue(uint16_t level, uint8_t value) override;
    bool getLevelValue(uint16_t level, uint8_t& value) override;
    void noteUserActivity() override;
    void flipBack() override;
    void showKeyboard(const GfString& popup, const char* initial, const char* prompt, void* owner, EntryCallback done,
        EntryCallback abort) override;

private:
    static InputManager* inputManager();

    Panel& m_panel;
};
