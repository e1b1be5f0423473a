// The panel around the control link's application side, for tests: its own
// dispatchers and settings, a platform of fixed answers, and a record of
// every action the link takes on the panel and the machine.
#pragma once

#include "base/nStringVariant.h"
#include "base/nVariant.h"
#include "event/ChannelDispatcher.h"
#include "event/ComEventNotification.h"
#include "event/CommunicationDispatcher.h"
#include "event/Event.h"
#include "event/LevelDispatcher.h"
#include "event/StringCommandDispatcher.h"
#include "event/VORPNotification.h"
#include "kv/WdMonitorClient.h"
#include "settings/LocalInfo.h"
#include "support/Eventually.h"
#include "support/ServiceSlot.h"
#include "vorp/VorpPanelServices.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// Calls as "name args", in order, from any thread.
class CallLog {
public:
    void add(const std::string& call)
    {
        {
            std::lock_guard lock(m_mutex);
            m_calls.push_back(call);
        }
        m_changed.notify_all();
    }
    std::vector<std::string> take()
    {
        std::lock_guard lock(m_mutex);
        return std::exchange(m_calls, {});
    }
    std::vector<std::string> starting(const std::string& prefix)
    {
        std::lock_guard lock(m_mutex);
        std::vector<std::string> out;
        for (const auto& c : m_calls)
            if (c.rfind(prefix, 0) == 0)
                out.push_back(c);
        return out;
    }
    bool waitFor(const std::string& call, int ms)
    {
        std::unique_lock lock(m_mutex);
        return waitUntil(
            lock, m_changed,
            [&] {
                for (const auto& c : m_calls)
                    if (c == call)
                        return true;
                return false;
            },
            std::chrono::milliseconds(ms));
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_calls;
};

// Every broadcast of the communication dispatcher.
class ComRecorder : public ComEventNotification {
public:
    explicit ComRecorder(CallLog& log)
        : m_log(log)
    {
    }
    void subscribe(CommunicationDispatcher& dispatcher)
    {
        for (int kind = 0; kind < CommunicationDispatcher::c_kindCount; ++kind)
            dispatcher.registerObject(this, kind);
    }
    void onMasterOnline() override { m_log.add("com online"); }
    void onMasterOffline(int) override { m_log.add("com offline"); }
    void onConnectionStatus(int status) override { m_log.add("com status " + std::to_string(status)); }
    void onOnlineAddress(int system, int device) override
    {
        m_log.add("com address " + std::to_string(system) + " " + std::to_string(device));
    }
    void onSetTimeAndDate() override { m_log.add("com time"); }
    void onSerialNumberChanged() override { m_log.add("com serial"); }
    void onCustomEvent(int a, int b, int c, const nStringVariant* text) override
    {
        m_log.add("com custom " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c) + " '"
            + std::string(text ? text->view() : "") + "'");
    }

private:
    CallLog& m_log;
};

// A panel element on one port: channels, levels, strings and commands.
class ElementRecorder : public VORPNotification {
public:
    explicit ElementRecorder(CallLog& log)
        : m_log(log)
    {
    }
    void channelState(uint16_t port, uint16_t channel, int state) override
    {
        m_log.add("channel " + std::to_string(port) + " " + std::to_string(channel) + " " + std::to_string(state));
    }
    void levelValue(uint16_t port, uint16_t level, const nVariant* value) override
    {
        char text[nVariant::c_stringSize] = "?";
        if (value)
            value->toString(text);
        m_log.add("level " + std::to_string(port) + " " + std::to_string(level) + " " + text);
    }
    void stringReceived(uint16_t port, const nStringVariant* text) override
    {
        m_log.add("string " + std::to_string(port) + " '" + std::string(text ? text->view() : "") + "'");
    }
    void command(uint16_t port, const nStringVariant* text) override
    {
        m_log.add("command " + std::to_string(port) + " '" + std::string(text ? text->view() : "") + "'");
    }

private:
    CallLog& m_log;
};

// The services below record the login log's rotation themselves: their
// base is handed no console.
inline const ServiceSlot<TelnetInterface> c_noTelnet;

class TestPanelServices : public VorpPanelServices {
public:
    TestPanelServices()
        : VorpPanelServices(c_noTelnet.ref())
        , levelDispatcher(channelDispatcher)
        , com(log)
    {
        com.subscribe(communicationDispatcher);
    }
    ~TestPanelServices() override
    {
        std::lock_guard lock(eventsMutex);
        for (Event* e : events)
            delete e;
    }

    ChannelDispatcher* channels() override { return &channelDispatcher; }
    LevelDispatcher* levels() override { return &levelDispatcher; }
    StringCommandDispatcher* strings() override { return &stringDispatcher; }
    CommunicationDispatcher* communication() override { return &communicationDispatcher; }
    LocalInfo* settings() override { return &localInfo; }
    uint16_t portCount() override { return ports; }
    uint16_t sensorChannelCount(uint16_t port) override { return port == sensorPort ? sensorChannels : 0; }
    void panelCommand(uint16_t port, const std::string& text) override
    {
        log.add("panel " + std::to_string(port) + " " + text);
    }
    PHAL* platform() override { return nullptr; }
    int recordCount() override { return int(records.size()); }
    bool platformRecord(int index, VorpPlatformRecord& out) override
    {
        if (index == c_meshRadioRecord && radioRecord) {
            std::lock_guard lock(eventsMutex);
            out = *radioRecord;
            return true;
        }
        if (index < 0 || index >= int(records.size()) || !records[size_t(index)].second)
            return false;
        out = records[size_t(index)].first;
        return true;
    }
    bool setPlatformVersion(int index, const std::string& version) override
    {
        log.add("version " + std::to_string(index) + " " + version);
        std::lock_guard lock(eventsMutex);
        if (index != c_meshRadioRecord || !radioRecord)
            return false;
        radioRecord->version = version;
        return true;
    }
    int stringSize() override { return 1024; }
    int commandSize() override { return 1024; }
    std::string wiredInterfaceName() override { return wired; }
    std::string meshRadioDevice() override { return meshDevice; }
    bool supportsWireless() override { return false; }
    int dockState() override { return dock; }
    SleepManager* sleepManager() override { return sleep; }
    std::string interfaceAddress(const std::string& name) override
    {
        return name == wired && !address.empty() ? address : VorpPanelServices::interfaceAddress(name);
    }
    uint32_t resolveHost(const std::string& name) override
    {
        auto it = hosts.find(name);
        return it == hosts.end() ? 0 : it->second;
    }
    int setClock(std::tm& time) override
    {
        char text[32];
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &time);
        log.add(std::string("clock ") + text);
        return 0;
    }
    void reboot() override { log.add("reboot"); }
    std::unique_ptr<WdMonitorClient> createWatchdog(const char* name, int period) override
    {
        log.add("watchdog " + std::string(name) + " " + std::to_string(period));
        return std::make_unique<WdMonitorClient>(name, period);
    }
    int storeSerialNumber(const char* text) override
    {
        log.add("serial '" + std::string(text) + "'");
        return serialResult;
    }
    void postEvent(Event* event) override
    {
        {
            std::lock_guard lock(eventsMutex);
            events.push_back(event);
        }
        log.add("event");
    }
    void incStat(int id) override
    {
        std::lock_guard lock(eventsMutex);
        ++stats[id];
    }
    int stat(int id)
    {
        std::lock_guard lock(eventsMutex);
        return stats[id];
    }
    void eventLog(uint32_t id, const char* text) override { log.add("eventlog " + std::to_string(id) + " " + text); }
    void notifyNetworkChange(int what) override { log.add("notify " + std::to_string(what)); }
    void updatePanelInfo() override { log.add("panelinfo"); }
    void rotateLoginLog() override { log.add("loginlog"); }

    // The events posted so far; the services keep owning them.
    template <class T> std::vector<T*> posted()
    {
        std::lock_guard lock(eventsMutex);
        std::vector<T*> out;
        for (Event* e : events)
            if (auto* t = dynamic_cast<T*>(e))
                out.push_back(t);
        return out;
    }

    CallLog log;
    ChannelDispatcher channelDispatcher;
    LevelDispatcher levelDispatcher;
    StringCommandDispatcher stringDispatcher;
    CommunicationDispatcher communicationDispatcher;
    LocalInfo localInfo;
    ComRecorder com;
    uint16_t ports = 1;
    uint16_t sensorPort = 0;
    uint16_t sensorChannels = 0;
    std::vector<std::pair<VorpPlatformRecord, bool>> records;
    // The mesh radio's record, apart from the others as on the panel.
    static constexpr int c_meshRadioRecord = 50;
    std::optional<VorpPlatformRecord> radioRecord;
    std::string wired = "lo";
    std::string meshDevice;
    std::string address;
    int dock = c_noDockingStation;
    SleepManager* sleep = nullptr;
    int serialResult = 0;
    std::map<std::string, uint32_t> hosts;
    std::mutex eventsMutex;
    std::vector<Event*> events;
    std::map<int, int> stats;
};
