// A power manager that reads the kernel's power-supply class
// ("/sys/class/power_supply" under the system root): each folder is one
// supply, whose "type" file says what it is. Batteries ("Battery") are taken
// in the order of their folder names, so the first is battery 1; a charger
// ("Mains", "USB") that is online is external power, and a panel on external
// power sits in its cradle, which is where its charger is.
//
// Without the folder, or with no battery in it, every answer is that of the
// wall-powered panel of the base class. Every answer is read when asked: the
// power page asks every 2 s, and the class's files are a few bytes each.
#pragma once

#include "phal/PowerManager.h"

#include <string>
#include <vector>

class PowerSupplyReader : public PowerManager {
public:
    // folder: the class folder as the panel names it, mapped into the system root.
    explicit PowerSupplyReader(std::string folder = "/sys/class/power_supply");

    bool isOnExternalPower() override;
    bool hasBattery() override;
    bool isDocked() override;
    bool isBatteryPresent(int index) override;
    bool isCharging() override;
    bool isPowerFault(int which) override;
    int getChargeTime() override;
    int getRunTime() override;
    int getChargeLevel() override;
    int getBatteryLevel(int index) override;
    int getBatteryReading(int index) override;
    bool isCriticalLevel(int which) override;
    bool isChargeComplete(int which) override;
    const char* getVersion() override;

private:
    struct Supplies {
        std::vector<std::string> batteries; // folders, in name order
        std::vector<std::string> chargers;
    };
    Supplies supplies() const;
    // The folder of battery index (1 is the first), or empty.
    std::string battery(int index) const;
    static std::string attribute(const std::string& supply, const char* name);
    static long number(const std::string& supply, const char* name, long otherwise);

    std::string m_folder;
    std::string m_version;
};
