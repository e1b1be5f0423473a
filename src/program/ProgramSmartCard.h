// The smart-card readers of the program: on at start-up while the setting
// `smartCardEnable` asks for them, off when the program ends. The reader
// thread logs what it finds and posts it as events. The smart-card setup
// page, once it exists, takes the manager over with its own toggle.
#pragma once

#include <memory>

class SmartCardManager;

class ProgramSmartCard {
public:
    ProgramSmartCard();
    ~ProgramSmartCard();
    ProgramSmartCard(const ProgramSmartCard&) = delete;
    ProgramSmartCard& operator=(const ProgramSmartCard&) = delete;

    // After the settings are loaded.
    void start();
    // Readers off, before the platform goes.
    void stop();
    SmartCardManager* manager() const { return m_manager.get(); }

private:
    std::unique_ptr<SmartCardManager> m_manager;
};
