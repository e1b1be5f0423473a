// The SIP settings page: an editable copy of the SIP account settings
// (enable, proxy, port, STUN server, local domain, user name, password; the
// DTMF duration is carried along unseen). Edits stay in the copy, with Save
// and Cancel enabled, until Save writes them to the settings file and the
// user agent registers with them (switching SIP off disconnects it first);
// Cancel and the setup pages' leave buttons reload the copy.
//
// The password is typed on the private keyboard and shows only as "******"
// or "(None)".
//
// Threads: presses and completions on the event loop, the SIP reload on the
// phone commands' thread; one mutex guards the copy, and nothing is sent
// while it is held.
#pragma once

#include "base/GfString.h"
#include "core/ServiceRef.h"
#include "setup/SetupPageManager.h"

#include <mutex>

class ISipUserAgent;
class LocalInfo;
class Setup;

class SetupSip : public SetupPageManager {
public:
    static constexpr uint16_t c_defaultPort = 5060;

    // sip: the user agent the settings are handed to on a save.
    SetupSip(Setup& owner, LocalInfo& settings, ServiceRef<ISipUserAgent> sip);

    void realize() override;
    void checkChannelInput(uint16_t port, uint16_t channel, int state, VORPNotification* source) override;

    void loadSettings();
    // channel 0: every item; pending: edits not yet saved.
    void updateScreen(uint16_t channel, bool pending);
    void SaveSettings();

    // The completions; 1 when the text was taken.
    int proxyAddressEntered(const char* text);
    int portNumberEntered(const char* text);
    int stunAddressEntered(const char* text);
    int localDomainEntered(const char* text);
    int userNameEntered(const char* text);
    int passwordEntered(const char* text);

    static void CallbackProxyAddress(void* owner, const char* text);
    static void CallbackPortNumber(void* owner, const char* text);
    static void CallbackSTUNAddress(void* owner, const char* text);
    static void CallbackLocalDomain(void* owner, const char* text);
    static void CallbackUserName(void* owner, const char* text);
    static void CallbackPassword(void* owner, const char* text);

private:
    struct Copy {
        uint16_t enabled = 0;
        GfString proxyAddress;
        uint16_t port = 0;
        GfString stunAddress;
        GfString localDomain;
        GfString userName;
        GfString password;
        uint16_t dtmfDuration = 0;
    };

    Copy copy();
    int edited(GfString Copy::*field, const char* text, uint16_t address);
    void sendEnable(uint32_t address, bool state);
    void reload();

    Setup& m_owner;
    LocalInfo* m_settings;
    ServiceRef<ISipUserAgent> m_sip;
    std::mutex m_mutex;
    Copy m_copy;
};
