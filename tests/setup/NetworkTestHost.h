// What the network and notification page tests add to the recording host:
// the open keyboard (its popup, initial text and prompt) that the test then
// "types" into, the level values of port 0 kept in memory, and a control
// link whose requests are written into the record ("link down 2", ...).
#pragma once

#include "setup/RecordingSetupHost.h"
#include "setup/SetupMasterLink.h"
#include "vorp/MasterScan.h"
#include "vorp/VorpPanelServices.h"

#include <map>
#include <string>

class NetworkTestHost : public RecordingSetupHost {
public:
    explicit NetworkTestHost(SetupRecord& record)
        : RecordingSetupHost(record)
        , m_lines(record)
    {
    }

    void showKeyboard(
        const GfString& popup, const char* initial, const char* prompt, void* owner, SetupKeyboardDone done) override
    {
        keyboard = std::string(popup.c_str()) + "|" + (initial ? initial : "") + "|" + (prompt ? prompt : "");
        m_owner = owner;
        m_done = done;
    }
    // Ends the open entry with text; false when none is open.
    bool type(const char* text)
    {
        if (!m_done)
            return false;
        SetupKeyboardDone done = m_done;
        m_done = nullptr;
        done(m_owner, text);
        return true;
    }
    void setLevelValue(uint16_t level, uint8_t value) override
    {
        levels[level] = value;
        m_lines.add("set " + std::to_string(level) + "=" + std::to_string(value));
    }
    bool getLevelValue(uint16_t level, uint8_t& value) override
    {
        auto at = levels.find(level);
        if (at == levels.end())
            return false;
        value = at->second;
        return true;
    }

    std::string keyboard;
    std::map<uint16_t, uint8_t> levels;

private:
    SetupRecord& m_lines;
    void* m_owner = nullptr;
    SetupKeyboardDone m_done = nullptr;
};

class FakeMasterLink : public SetupMasterLink {
public:
    explicit FakeMasterLink(SetupRecord& record)
        : m_record(record)
    {
    }

    bool hasManager() override { return manager; }
    bool isMasterOnline() override { return online; }
    GfString currentTransportName() override { return transport.c_str(); }
    GfString masterIp() override { return ip.c_str(); }
    uint16_t stackSystemNumber() override { return system; }
    void enableTransports(uint32_t mask, bool enabled) override
    {
        m_record.add(std::string("link ") + (enabled ? "up " : "down ") + std::to_string(mask));
    }
    void updateTransportSettings(uint32_t mask) override { m_record.add("link settings " + std::to_string(mask)); }
    // The program's panel route; no manager to scan with.
    std::unique_ptr<MasterScan> openMasterScan(void* owner) override
    {
        return std::make_unique<MasterScan>(owner, m_services, nullptr);
    }
    uint16_t getDeviceNumber() override { return device; }
    uint16_t getSystemNumber() override { return system; }
    void setDeviceNumber(uint16_t number) override { m_record.add("link device " + std::to_string(number)); }
    void setUserPassword(const char* user, const char* password) override
    {
        m_record.add(std::string("link user ") + user + (password && *password ? " (password)" : ""));
    }
    void setRfbServerState(int state) override { m_record.add("link rfb " + std::to_string(state)); }

    bool manager = true;
    bool online = false;
    std::string transport = "Ethernet";
    std::string ip = "0.0.0.0";
    uint16_t system = 1;
    uint16_t device = 10001;

private:
    SetupRecord& m_record;
    VorpPanelServices m_services;
};
