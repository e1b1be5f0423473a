/*
 * Answers each power question by scanning the class folder anew: supplies() sorts the folders into
 * batteries and chargers, battery() picks one by its index, and attribute() and number() read
 * single files in it. Missing or unreadable values become defaults, so a caller cannot tell them
 * from real readings. The state and time questions look at battery 1 only, while the charge level
 * takes in all batteries.
 */
#include "phal/PowerSupplyReader.h"

#include "kv/kvRegularFile.h"
#include "kv/kvSysRoot.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {

// A class attribute is one short line; anything longer is no attribute.
constexpr int64_t c_attributeLimit = 256;
// Folders beyond this are not looked at: a panel has a charger and a battery
// or two, and the page shows four at most.
constexpr int c_maxSupplies = 16;

} // namespace

PowerSupplyReader::PowerSupplyReader(std::string folder)
    : m_folder(kvSysPath(folder))
    , m_version(PowerManager::getVersion())
{
}

std::string PowerSupplyReader::attribute(const std::string& supply, const char* name)
{
    std::string bytes;
    if (kvReadRegularFile((supply + "/" + name).c_str(), c_attributeLimit, bytes) != 0)
        return {};
    // The trailing newline has to go, or the comparisons with words such as "Battery" and the
    // full-text check in number() would fail.
    while (!bytes.empty() && (bytes.back() == '\n' || bytes.back() == ' '))
        bytes.pop_back();
    return bytes;
}

// The whole text must be one decimal number in the range of long: "85" gives 85, while "85%", an
// empty file or an overflow gives otherwise.
long PowerSupplyReader::number(const std::string& supply, const char* name, long otherwise)
{
    const std::string text = attribute(supply, name);
    if (text.empty())
        return otherwise;
    char* end = nullptr;
    // strtol does not clear errno on success, so a value left from an earlier call would pass for
    // an overflow.
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || end == text.c_str() || *end != '\0')
        return otherwise;
    return value;
}

PowerSupplyReader::Supplies PowerSupplyReader::supplies() const
{
    Supplies found;
    std::error_code error;
    std::vector<std::string> folders;
    // With the error_code forms a missing folder ends the loop and leaves both lists empty instead
    // of throwing.
    for (std::filesystem::directory_iterator it(m_folder, error), end; !error && it != end; it.increment(error)) {
        if (folders.size() >= c_maxSupplies)
            break;
        folders.push_back(it->path().string());
    }
    // Directory order is unspecified; sorting keeps the battery numbers the same from call to
    // call. The order is that of text, so "BAT10" comes before "BAT2".
    std::sort(folders.begin(), folders.end());
    for (const std::string& folder : folders) {
        // A supply of another type, or without a readable one, lands in neither list.
        const std::string type = attribute(folder, "type");
        if (type == "Battery")
            found.batteries.push_back(folder);
        else if (type == "Mains" || type == "USB")
            found.chargers.push_back(folder);
    }
    return found;
}

std::string PowerSupplyReader::battery(int index) const
{
    const Supplies found = supplies();
    // The test for less than 1 comes first, so the cast does not see a negative index.
    if (index < 1 || static_cast<size_t>(index) > found.batteries.size())
        return {};
    return found.batteries[static_cast<size_t>(index - 1)];
}

bool PowerSupplyReader::hasBattery()
{
    return !supplies().batteries.empty();
}

// Once there is a battery, at least one charger must read as online; a charger without a readable
// "online" counts as offline.
bool PowerSupplyReader::isOnExternalPower()
{
    const Supplies found = supplies();
    if (found.batteries.empty())
        return PowerManager::isOnExternalPower();
    return std::any_of(found.chargers.begin(), found.chargers.end(),
        [](const std::string& charger) { return number(charger, "online", 0) != 0; });
}

bool PowerSupplyReader::isDocked()
{
    return hasBattery() && isOnExternalPower();
}

bool PowerSupplyReader::isBatteryPresent(int index)
{
    const std::string folder = battery(index);
    // A battery folder without a readable "present" file counts as present, hence the default of
    // 1.
    return !folder.empty() && number(folder, "present", 1) != 0;
}

bool PowerSupplyReader::isCharging()
{
    const std::string folder = battery(1);
    return !folder.empty() && attribute(folder, "status") == "Charging";
}

bool PowerSupplyReader::isChargeComplete(int /*which*/)
{
    const std::string folder = battery(1);
    return !folder.empty() && attribute(folder, "status") == "Full";
}

bool PowerSupplyReader::isPowerFault(int /*which*/)
{
    const std::string folder = battery(1);
    if (folder.empty())
        return false;
    const std::string health = attribute(folder, "health");
    return health == "Dead" || health == "Over voltage" || health == "Unspecified failure";
}

bool PowerSupplyReader::isCriticalLevel(int /*which*/)
{
    const std::string folder = battery(1);
    return !folder.empty() && attribute(folder, "capacity_level") == "Critical";
}

// The class counts times in seconds; the page counts minutes.
int PowerSupplyReader::getChargeTime()
{
    const std::string folder = battery(1);
    // Whole minutes, rounded down: 5400 s gives 90 and 59 s gives 0, the same as an unknown time.
    return folder.empty() ? 0 : static_cast<int>(number(folder, "time_to_full_now", 0) / 60);
}

int PowerSupplyReader::getRunTime()
{
    const std::string folder = battery(1);
    return folder.empty() ? 0 : static_cast<int>(number(folder, "time_to_empty_now", 0) / 60);
}

int PowerSupplyReader::getBatteryLevel(int index)
{
    const std::string folder = battery(index);
    return folder.empty() ? 0 : static_cast<int>(std::clamp(number(folder, "capacity", 0), 0L, 100L));
}

// The charge of all batteries together, as the mean of their levels.
int PowerSupplyReader::getChargeLevel()
{
    // Levels of 80 and 45 give 125 / 2 = 62. A battery whose level cannot be read counts as 0 and
    // pulls the mean down.
    const Supplies found = supplies();
    if (found.batteries.empty())
        return 0;
    long sum = 0;
    for (const std::string& folder : found.batteries)
        sum += std::clamp(number(folder, "capacity", 0), 0L, 100L);
    return static_cast<int>(sum / static_cast<long>(found.batteries.size()));
}

// A battery's voltage in tenths of a volt (the class gives microvolts), which
// an 8-bit level holds for any pack a panel carries.
int PowerSupplyReader::getBatteryReading(int index)
{
    const std::string folder = battery(index);
    // 12600000 microvolts give 126, which is 12.6 V; the upper limit of 255 stands for 25.5 V.
    return folder.empty() ? 0 : static_cast<int>(std::clamp(number(folder, "voltage_now", 0) / 100000, 0L, 255L));
}

// The pointer leads into m_version, so it holds only until the next call or the end of this
// object. Without a battery or a model name the text is the base class's.
const char* PowerSupplyReader::getVersion()
{
    const std::string folder = battery(1);
    const std::string model = folder.empty() ? std::string() : attribute(folder, "model_name");
    m_version = model.empty() ? std::string(PowerManager::getVersion()) : model;
    return m_version.c_str();
}
