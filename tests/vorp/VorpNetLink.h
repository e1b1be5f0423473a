// A wired link of the test's own: two network namespaces joined by a veth
// pair, the panel's end named eth0 (10.77.0.1/24), the master's end m0
// (10.77.0.2/24 and 10.77.0.3/24), with the master simulator running in the
// master's namespace. The panel's code runs on a thread inside the panel's
// namespace (threads it starts stay there). Nothing touches the machine's
// own interfaces.
#pragma once

#include "support/Eventually.h"
#include "support/NetNamespace.h"
#include "support/VorpCodecPeer.h"

#include "kv/CKvThread.h"
#include "kv/kvTimeScale.h"
#include "vorp/VorpStackTransportInterface.h"
#include "vorp/VorpTransportListener.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class VorpNetLink {
public:
    static constexpr const char* c_panelAddress = "10.77.0.1";
    static constexpr const char* c_masterAddress = "10.77.0.2";
    static constexpr const char* c_otherAddress = "10.77.0.3";

    explicit VorpNetLink(bool panelAddress = true)
    {
        if (!m_panel.ok() || !m_master.ok()) {
            m_reason = m_panel.ok() ? m_master.reason() : m_panel.reason();
            return;
        }
        m_ok = m_panel.ip({ "link", "add", "eth0", "type", "veth", "peer", "name", "m0", "netns", m_master.name() })
            && (!panelAddress || addPanelAddress()) && m_panel.ip({ "link", "set", "eth0", "up" })
            && m_panel.ip({ "link", "set", "lo", "up" })
            && m_master.ip({ "addr", "add", std::string(c_masterAddress) + "/24", "dev", "m0" })
            && m_master.ip({ "addr", "add", std::string(c_otherAddress) + "/24", "dev", "m0" })
            && m_master.ip({ "link", "set", "m0", "up" }) && m_master.ip({ "link", "set", "lo", "up" });
        if (!m_ok)
            m_reason = "the namespaces' veth link could not be set up";
    }

    bool ok() const { return m_ok; }
    const std::string& reason() const { return m_reason; }
    bool addPanelAddress() { return m_panel.ip({ "addr", "add", std::string(c_panelAddress) + "/24", "dev", "eth0" }); }

    // The master simulator as a line server in the master's namespace.
    std::unique_ptr<VorpCodecPeer> startMaster() const
    {
        return std::make_unique<VorpCodecPeer>(m_master.exec({ "python3", VORP_MASTER, "--serve" }));
    }

    // Runs fn on a thread inside the panel's namespace; false when it could not enter.
    bool inPanel(const std::function<void()>& fn) const { return m_panel.run(fn); }

private:
    NetNamespace m_panel;
    NetNamespace m_master;
    bool m_ok = false;
    std::string m_reason;
};

// Stops threads with the full grace of CKvThread::stop, whatever scale the
// test runs its waits at: a thread that is slow to be scheduled on a busy
// machine must end, not be cancelled.
template <typename... Threads> void stopAtFullGrace(Threads&... threads)
{
    const double scale = kvTimeScale();
    kvTimeScaleSet(1.0);
    (threads.stop(), ...);
    kvTimeScaleSet(scale);
}

// Transport events as they come, on whichever thread, with waits bounded in
// time.
class SyncEvents : public VorpTransportListener {
public:
    struct Event {
        int code;
        uintptr_t datum;
        uint16_t device;
        std::string text;
    };

    void onTransportEvent(int code, uintptr_t datum, uint16_t device) override
    {
        const bool isText
            = code >= VorpTransportEvent::TransportTimeout && code <= VorpTransportEvent::DiscoveryConnect;
        {
            std::lock_guard lock(m_mutex);
            m_events.push_back(
                { code, isText ? 0 : datum, device, isText ? reinterpret_cast<const char*>(datum) : "" });
        }
        m_changed.notify_all();
    }

    // Waits until some event satisfies the test; true when one did in time.
    bool waitFor(const std::function<bool(const Event&)>& test, int ms)
    {
        std::unique_lock lock(m_mutex);
        return waitUntil(
            lock, m_changed,
            [&] {
                for (const Event& e : m_events)
                    if (test(e))
                        return true;
                return false;
            },
            std::chrono::milliseconds(ms));
    }
    bool waitFor(int code, uintptr_t datum, int ms)
    {
        return waitFor([&](const Event& e) { return e.code == code && e.datum == datum; }, ms);
    }
    bool waitForText(int code, const std::string& text, int ms)
    {
        return waitFor([&](const Event& e) { return e.code == code && e.text == text; }, ms);
    }
    int count(int code, uintptr_t datum)
    {
        std::lock_guard lock(m_mutex);
        int n = 0;
        for (const Event& e : m_events)
            n += e.code == code && e.datum == datum;
        return n;
    }
    std::vector<std::string> texts(int code)
    {
        std::lock_guard lock(m_mutex);
        std::vector<std::string> out;
        for (const Event& e : m_events)
            if (e.code == code)
                out.push_back(e.text);
        return out;
    }
    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_events.clear();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Event> m_events;
};

// A stack that takes a transport's traffic without devices: every event and
// message is recorded, safe between threads.
class SyncStack : public VorpStackTransportInterface {
public:
    void onTransportEvent(int code, uintptr_t datum, uint16_t device) override
    {
        events.onTransportEvent(code, datum, device);
    }
    void onMessageEvent(uint8_t*, int) override
    {
        std::lock_guard lock(m_mutex);
        ++messages;
    }
    bool getEncryptData(uint16_t, VorpEncryptData*) override { return false; }
    bool setEncryptData(uint16_t, const VorpEncryptData*) override { return false; }
    uint16_t getDeviceInfo(uint16_t, uint8_t, VorpDeviceInfo*) override { return 0; }
    void checkStackTimeout() override { }

    SyncEvents events;
    int messages = 0;

private:
    std::mutex m_mutex;
};
