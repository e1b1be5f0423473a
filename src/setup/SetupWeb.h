// The web-control settings page: the settings of the panel's remote-control
// server (on/off, wired or wireless, password, name, port, viewers allowed,
// idle time-out) and the number of viewers connected now. Every change goes
// straight into the settings and shows at once; the enable state and the
// server's address are reported to the master. The server takes its settings
// when it starts.
//
// The password passes the rules of the security profile and shows only as
// "******" or "(None)"; it is typed on the private keyboard.
//
// Threads: presses and completions on the event loop, the viewer count from
// the server's thread; the count and the type-choice flag are atomics.
#pragma once

#include "base/GfString.h"
#include "setup/SetupPageManager.h"

#include <atomic>

class CommunicationDispatcher;
class LocalInfo;
class Setup;

class SetupWeb : public SetupPageManager {
public:
    static constexpr uint16_t c_timeoutMinutes[] = { 0, 3, 5, 10, 15, 30, 60, 120, 180, 240 };

    explicit SetupWeb(Setup& owner, LocalInfo& settings, CommunicationDispatcher& link);

    // Decides whether the type can be chosen, then shows the page.
    void realize() override;
    void checkChannelInput(uint16_t port, uint16_t channel, int state, VORPNotification* source) override;
    void checkRepeatKey(uint16_t channel) override;
    void updateButtons() override { updateScreen(); }

    void updateScreen();
    void reportWebState();
    void setCurrentConnect(int count);
    void selectWebType();
    bool isTypeSelectable() const { return m_typeSelectable.load(); }

    // The completions; 1 when the text was taken.
    int portNumberEntered(const char* text);
    int nameEntered(const char* text);
    int passwordEntered(const char* text);

    static void CallbackPortNumber(void* owner, const char* text);
    static void CallbackName(void* owner, const char* text);
    static void CallbackPassword(void* owner, const char* text);

protected:
    // The first network interface has an address and the wired port is eth0.
    virtual bool hasWiredNetwork();
    virtual bool hasWirelessNetwork();

private:
    Setup& m_owner;
    LocalInfo* m_settings;
    CommunicationDispatcher* m_link;
    std::atomic<int> m_curConnect { 0 };
    std::atomic<bool> m_typeSelectable { true };
};
