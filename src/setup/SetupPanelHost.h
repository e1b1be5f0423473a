// The program's SetupHost: the command parser, the dispatchers and the panel.
#pragma once

#include "setup/SetupHost.h"

class Panel;

class SetupPanelHost : public SetupHost {
public:
    explicit SetupPanelHost(Panel* panel = nullptr);

    void command(const GfString& text) override;
    void setChannel(uint16_t channel, int state) override;
    void sendLevel(uint16_t level, uint8_t value) override;
    void registerRouter(Router* router) override;
    void unregisterRouter(Router* router) override;
    void flipToPage(const GfString& name) override;
    void attachPopup(const GfString& popup, const GfString& page) override;
    void detachPopupAnywhere(const GfString& popup) override;
    bool isPopup(const GfString& name) override;
    GfString currentPageName() override;
    bool leaveSetupPages() override;
    void cancelCalibration() override;
    void reboot() override;
    void shutdown() override;
    int screenWidth() override;
    int screenHeight() override;
    void flipBack() override;
    void invalidateScreen() override;
    void showKeyboard(const GfString& popup, const char* initial, const char* prompt, void* owner, EntryCallback done,
        EntryCallback abort) override;

private:
    Panel& panel() const;

    Panel* m_panel;
};
