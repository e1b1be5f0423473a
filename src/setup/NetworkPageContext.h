// What the network page's parts (the interfaces' addressing with the wired
// and USB fields, the wireless interface, the master connection) share: the
// setup object and its host, the settings, the one lock over their records,
// the commands the fields are drawn with, the open keypad and the completion
// it ends in, the page's redraw and apply, and the control link's transports
// that an apply changed.
//
// Threads: input and completions on the event loop, the periodic check on
// "PeriodicSystemCheck", the master's request on its sender's thread. The one
// recursive lock serialises them over every part's records and flags; the
// host's commands are queued, so nothing waits on another thread under it.
#pragma once

#include "base/GfString.h"
#include "core/ServiceRef.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

class ISipUserAgent;
class LocalInfo;
class NetworkInterface;
class PHAL;
class Setup;
class SetupHost;
class SetupPageManager;

class NetworkPageContext {
public:
    using Lock = std::lock_guard<std::recursive_mutex>;
    using Completion = std::function<void(const char*)>;

    // page: the network page, whose redraw and apply the parts ask for; sip:
    // the user agent an address change disconnects.
    NetworkPageContext(Setup& setup, SetupPageManager& page, ServiceRef<ISipUserAgent> sip);
    NetworkPageContext(const NetworkPageContext&) = delete;
    NetworkPageContext& operator=(const NetworkPageContext&) = delete;

    Setup& setup() const { return m_setup; }
    SetupHost& host() const { return m_host; }
    LocalInfo& localInfo() const { return *m_localInfo; }
    std::recursive_mutex& mutex() { return m_mutex; }

    PHAL* platform() const;
    const char* wiredName() const;
    const char* usbName() const;
    NetworkInterface* getInterfaceByName(const char* name) const;

    void command(const GfString& text);
    void disableControl(uint32_t address);
    void enableControl(uint32_t address);
    void setControlText(uint32_t address, const GfString& text);

    // Opens a keypad or keyboard popup; its end calls the part's completion
    // with what was typed (null: no text).
    template <class Part>
    void showKeyboard(const GfString& popup, const GfString& initial, const char* prompt, Part& part,
        void (Part::*completion)(const char*))
    {
        openKeyboard(popup, initial, prompt, [&part, completion](const char* text) { (part.*completion)(text); });
    }
    void keyboardDone(const char* text);

    // The whole page's redraw of the fields that depend on the channel (0:
    // everything), and its apply.
    void updateScreen(int channel);
    void loadNetworkSettings();

    // The control link's transports whose interface an apply restarted: the
    // next periodic check takes them down and applies again, the check after
    // brings them back.
    void markTransports(uint32_t mask) { m_transportRestartMask |= mask; }
    uint32_t transportRestartMask() const { return m_transportRestartMask.load(); }
    void clearTransports() { m_transportRestartMask = 0; }

    // A registration over the old address would hang on: the user agent
    // registers again once the link is back.
    void disconnectRegisteredAgent();

private:
    void openKeyboard(const GfString& popup, const GfString& initial, const char* prompt, Completion completion);

    Setup& m_setup;
    SetupHost& m_host;
    LocalInfo* m_localInfo;
    SetupPageManager& m_page;
    ServiceRef<ISipUserAgent> m_sip;
    std::recursive_mutex m_mutex;
    std::atomic<uint32_t> m_transportRestartMask { 0 };
    // The completion the open keypad ends in.
    Completion m_completion;
};
