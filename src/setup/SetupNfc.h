// The NFC reader switch of the setup pages (1145, the setting "nfcEnable",
// handed to the platform) and the text of the last tag read, which the setup
// event handler writes ("ISO 14443A Tag UID: 04A1B2C3") and shows.
#pragma once

#include "base/GfString.h"
#include "setup/SetupPageManager.h"

#include <mutex>

class LocalInfo;
class Setup;

class SetupNfc : public SetupPageManager {
public:
    static constexpr uint16_t c_channel = 1145;

    explicit SetupNfc(Setup& owner, LocalInfo& settings);

    // Shows the stored switch and applies it to the reader.
    void realize() override;
    void checkChannelInput(uint16_t port, uint16_t channel, int state, VORPNotification* source) override;
    void updateButtons() override { updateScreen(); }
    // The setup event handler's tag: kept, then shown.
    void showNfcTag(const char* text) override;

    void updateScreen();
    void setTagText(const GfString& text);
    void showTag();

private:
    Setup& m_owner;
    LocalInfo* m_settings;
    std::mutex m_mutex;
    GfString m_tagText;
};
