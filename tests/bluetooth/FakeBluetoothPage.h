// The Bluetooth setup page as the manager sees it: every call written down as
// one line ("add AA:.. Name paired connected type refresh", "update AA:.. 1",
// "remove AA:.. 1", "controls 1", "pairing 0", "progress 1", "pin type"),
// and a PIN to answer with.
#pragma once

#include "bluetooth/BtScanElementTypeStruct.h"
#include "bluetooth/SetupBluetoothInterface.h"
#include "support/Eventually.h"

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Writes down each call made on the page as one line of text and lets the test read the lines or
// wait for one. The overrides go through note(), which appends under the lock, while has(), text()
// and waitFor() work on the copy calls() returns, so the lock is not held while they compare or
// sleep. The lock is needed because a test may poll while a call arrives on another thread.
class FakeBluetoothPage : public SetupBluetoothInterface {
public:
    void addDevice(const BtScanElementTypeStruct* record, bool refresh) override
    {
        // A null record leaves no line at all.
        if (record)
            note("add " + std::string(record->address.c_str()) + " " + record->name.c_str() + " "
                + std::to_string(record->paired) + " " + std::to_string(record->connected) + " "
                + std::to_string(record->deviceType) + " " + std::to_string(refresh));
    }
    void updateDevice(const char* address, bool connected) override
    {
        note("update " + std::string(address) + " " + std::to_string(connected));
    }
    void removeDevice(const char* address, bool refresh) override
    {
        note("remove " + std::string(address) + " " + std::to_string(refresh));
    }
    // A bool is promoted to int by to_string, so flags appear as 0 or 1, never as words.
    void controlsChange(bool present) override { note("controls " + std::to_string(present)); }
    void pairingComplete(bool success) override { note("pairing " + std::to_string(success)); }
    void showPairingProgress(bool show) override { note("progress " + std::to_string(show)); }
    bool requestPinFromUser(GfString& pin, int deviceType) override
    {
        // The prompt is noted before the answer is given, and the result is true even for an empty
        // PIN, so the caller has to tell a refusal by the empty text.
        note("pin " + std::to_string(deviceType));
        pin = GfString(m_pin.c_str());
        return true;
    }

    // Call it before the command that makes the machine ask; a request takes whatever m_pin holds
    // at that moment.
    void setPin(const std::string& pin) { m_pin = pin; }
    std::vector<std::string> calls() const
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_calls;
    }
    bool has(const std::string& call) const
    {
        // Lines are compared whole, so "pin 1" does not match "pin 10".
        for (const auto& c : calls())
            if (c == call)
                return true;
        return false;
    }
    bool waitFor(const std::string& call, int ms = 10000) const
    {
        return eventually([&] { return has(call); }, std::chrono::milliseconds(ms), std::chrono::milliseconds(10));
    }
    std::string text() const
    {
        std::string all;
        for (const auto& c : calls())
            all += c + "\n";
        return all;
    }

private:
    void note(const std::string& call)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_calls.push_back(call);
    }

    // Mutable because the const readers lock it too.
    mutable std::mutex m_lock;
    std::vector<std::string> m_calls;
    std::string m_pin = "0000";
};
