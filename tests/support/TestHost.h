// A PhalHost for tests: registered for its own lifetime, it counts the panel
// actions, answers settings and video-box questions from its fields, and can
// hold a sound manager that records what it is asked.
#pragma once

#include "phal/PhalHost.h"
#include "phal/PhalSoundManager.h"

#include <atomic>
#include <map>
#include <mutex>
#include <vector>

// Records under a mutex, so sounds may be requested from threads other than the test's own.
class RecordingSoundManager : public PhalSoundManager {
public:
    int loadSound(const GfString& path) override
    {
        std::lock_guard lock(m_mutex);
        m_loaded.push_back(path);
        // The id is the new count: the first load gives 1, and loading the same path again gives a
        // further id.
        return static_cast<int>(m_loaded.size());
    }
    int playSoundById(int id) override
    {
        std::lock_guard lock(m_mutex);
        m_played.push_back(id);
        // The answer is 7 for any id, and ids that were never loaded are recorded too.
        return 7;
    }
    std::vector<GfString> loaded()
    {
        std::lock_guard lock(m_mutex);
        // A copy made under the lock, so the caller can inspect it while recording goes on.
        return m_loaded;
    }
    std::vector<int> played()
    {
        std::lock_guard lock(m_mutex);
        return m_played;
    }

private:
    std::mutex m_mutex;
    std::vector<GfString> m_loaded;
    std::vector<int> m_played;
};

class TestHost : public PhalHost {
public:
    // Keeps what set() returns and registers it again at the end, so nested hosts must be
    // destroyed in reverse order.
    TestHost() { m_previous = PhalHost::set(this); }
    ~TestHost() override { PhalHost::set(m_previous); }
    TestHost(const TestHost&) = delete;
    TestHost& operator=(const TestHost&) = delete;

    PhalSoundManager* getSoundManager() override { return m_sound; }
    GfString getSoundDirectory() override { return "/sounds/"; }
    int getBrightness() override { return m_brightness; }
    bool isAutoDimEnabled() override { return m_autoDim; }
    bool isPanelTimeoutDisabled() override { return m_panelTimeoutDisabled; }
    void setSerialNumber(const GfString& serial) override
    {
        std::lock_guard lock(m_mutex);
        m_serial = serial;
    }
    void displaySleep() override { ++m_displaySleeps; }
    void shutdownSleep() override { ++m_shutdowns; }
    void noteUserActivity() override { ++m_activity; }
    bool hasDigitalVideoCard() override { return m_card; }
    GfString getVideoCardProperty(const char* name) override
    {
        // Uses find() because operator[] would add an empty entry for each unknown name asked.
        auto it = m_cardProperties.find(name);
        return it == m_cardProperties.end() ? GfString() : it->second;
    }
    void initGraphic() override { ++m_graphicInits; }

    GfString serial()
    {
        std::lock_guard lock(m_mutex);
        return m_serial;
    }

    // Not owned: nothing here deletes it, so it must outlive its use through this host.
    PhalSoundManager* m_sound = nullptr;
    // This and the other plain settings are read without m_mutex, so set them before another
    // thread uses the host.
    int m_brightness = 75;
    bool m_autoDim = true;
    bool m_panelTimeoutDisabled = false;
    bool m_card = false;
    std::map<GfString, GfString> m_cardProperties;
    // The counters are atomic because the overrides raise them without taking m_mutex.
    std::atomic<int> m_displaySleeps { 0 };
    std::atomic<int> m_shutdowns { 0 };
    std::atomic<int> m_activity { 0 };
    std::atomic<int> m_graphicInits { 0 };

private:
    PhalHost* m_previous = nullptr;
    std::mutex m_mutex;
    GfString m_serial;
};
