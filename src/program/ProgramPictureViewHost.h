// The picture viewer joined to the panel: its display page entered into the
// panel, flips without transition, the control popup, user activity, the
// button texts through the command parser and the feedback on port 0.
#pragma once

#include "media/PictureViewHost.h"

class Panel;

class ProgramPictureViewHost : public PictureViewHost {
public:
    explicit ProgramPictureViewHost(Panel& panel);

    void addPage(std::unique_ptr<Page> page, std::vector<std::unique_ptr<Button>> buttons) override;
    void placePopupAtBottom(const GfString& popup, int width, int height) override;
    void flipToPage(const GfString& name) override;
    void clearAllPopups(const GfString& page) override;
    void attachPopup(const GfString& popup, const GfString& page) override;
    void detachPopup(const GfString& popup, const GfString& page) override;
    void noteUserActivity() override;
    void command(const GfString& text) override;
    void setChannel(uint16_t channel, bool on) override;
    void registerRouter(Router* router) override;
    void unregisterRouter(Router* router) override;

private:
    Panel& m_panel;
    // The display page's buttons: the panel's page lives as long as the
    // program, and so do they.
    std::vector<std::unique_ptr<Button>> m_buttons;
};
