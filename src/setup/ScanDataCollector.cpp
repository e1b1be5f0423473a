/*
 * Scans for wireless networks in a loop on its own thread and hands what it finds to the owning
 * SiteSurvey. Each round runs the scan command, parses the result file into records, sorts each
 * record's flags into a security kind and passes the usable ones on, then waits until the next
 * round or a stop. Wireless roaming is switched off for the collector's lifetime and restored from
 * the settings in the destructor. The owner's methods are called on the collector's thread.
 */
#include "setup/ScanDataCollector.h"

#include "base/Logger.h"
#include "kv/KvSystemCallProxyInterface.h"
#include "kv/kvSysRoot.h"
#include "phal/PHAL.h"
#include "phal/PHALKeeper.h"
#include "settings/LocalInfo.h"
#include "setup/SiteSurvey.h"

#include <chrono>
#include <cstdlib>
#include <fstream>

namespace {

Logger* log()
{
    return Logger::Instance();
}

const char* wirelessName()
{
    PHAL* phal = PHALKeeper::getInstance()->phal();
    return phal ? phal->getWirelessInterfaceName() : "";
}

std::string trimmedEnd(std::string text)
{
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.pop_back();
    return text;
}

size_t skipBlanks(const std::string& text, size_t at)
{
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
        ++at;
    return at;
}

} // namespace

ScanDataCollector::ScanDataCollector(SiteSurvey& owner)
    : m_owner(owner)
{
    // Zero means roaming is not in use, so there is nothing to switch off. The setting itself is
    // left unchanged, which is how the destructor knows what to restore.
    if (LocalInfo::getInstance()->get(&LocalRecord::roamingSelect) != 0) {
        if (KvSystemCallProxyInterface::getInstance()->roamingOff(wirelessName()) == -1)
            log()->Log(LogCat::Network, LogLevel::Warn, "ScanDataCollector (ctor) ERROR: turning off Roaming!!");
        else
            log()->Log(LogCat::Network, LogLevel::Diag, "ScanDataCollector (ctor) Wireless Roaming disabled.");
    }
}

ScanDataCollector::~ScanDataCollector()
{
    // Stops the scanning before roaming returns, and while the members the loop uses still exist.
    stopCollecting();
    // Read again instead of remembered, so a choice changed during the survey counts: 2 restores
    // 802.11a, 1 restores 802.11b/g, other values leave roaming as it is.
    const uint16_t roaming = LocalInfo::getInstance()->get(&LocalRecord::roamingSelect);
    KvSystemCallProxyInterface* proxy = KvSystemCallProxyInterface::getInstance();
    if (roaming == 2) {
        if (proxy->roamingOnA(wirelessName()) == -1)
            log()->Log(LogCat::Network, LogLevel::Warn, "~ScanDataCollector: ERROR: turning on Roaming (802.11a)!!");
        else
            log()->Log(LogCat::Network, LogLevel::Diag, "~ScanDataCollector: Wireless Roaming enabled (802.11a).");
    } else if (roaming == 1) {
        if (proxy->roamingOnBG(wirelessName()) == -1)
            log()->Log(LogCat::Network, LogLevel::Warn, "~ScanDataCollector: ERROR: turning on Roaming (802.11b/g)!!");
        else
            log()->Log(LogCat::Network, LogLevel::Diag, "~ScanDataCollector: Wireless Roaming enabled (802.11b/g).");
    }
}

void ScanDataCollector::onStopRequest()
{
    m_running = false;
    // The waiting thread tests m_running under this mutex. Taking it here keeps the notification
    // from falling between that test and the start of the wait, where it would be lost and the
    // stop would last a whole interval.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_wake.notify_all();
}

void ScanDataCollector::stopCollecting()
{
    stop();
}

// Turns MHz into a channel number in steps of 5 MHz: 2437 gives 25 / 5 + 1 = 6, and 5180 gives 145
// / 5 + 7 = 36. Channel 14 lies off the 2.4 GHz grid and is tested by itself. The range from 4915
// gives 183 to 196; anything outside the ranges gives -1.
int ScanDataCollector::frequencyToChannel(int f)
{
    if (f == 2484)
        return 14;
    if (f >= 2412 && f <= 2472)
        return (f - 2412) / 5 + 1;
    if (f >= 4915 && f <= 4980)
        return (f - 4915) / 5 + 183;
    if (f >= 5035 && f <= 5825)
        return (f - 5035) / 5 + 7;
    return -1;
}

// Leaves security untouched when it returns false.
bool ScanDataCollector::parseSecurity(const std::string& flags, BroadcastSecurity& security)
{
    static const struct {
        const char* text;
        BroadcastSecurity security;
    } c_rules[] = { { "WEP", SecurityWep }, { "PSK", SecurityWpaPsk }, { "WPA2", SecurityWpa2 }, { "WPA", SecurityWpa },
        { "Open", SecurityNone }, { "N/A", SecurityUnknown },
        // The supplicant lists an open network by its mode alone ("[ESS]",
        // "[IBSS]").
        { "ESS", SecurityNone }, { "IBSS", SecurityNone } };
    // The first rule found anywhere in the flags wins, so the order matters: "WPA2-PSK-CCMP" is a
    // PSK network, "WPA2-EAP-CCMP" is WPA2, and "WPA" must come after "WPA2", which contains it.
    for (const auto& rule : c_rules) {
        if (flags.find(rule.text) != std::string::npos) {
            security = rule.security;
            return true;
        }
    }
    log()->Log(LogCat::Network, LogLevel::Diag, "SiteSurvey: Invalid Security Info -  %s", flags.c_str());
    return false;
}

// Reads the whole stream from its start and returns the number of records. If the stream cannot be
// rewound, as with a file that did not open, it returns 0 and leaves the old records in place, so
// callers must go by the count.
int ScanDataCollector::parseScanResults(std::istream& in, std::vector<ScanRecord>& records, int maxCount)
{
    in.clear();
    in.seekg(0);
    if (!in)
        return 0;
    records.clear();
    std::string line;
    // The first two lines are headings, not networks.
    for (int header = 0; header < 2; ++header)
        std::getline(in, line);
    log()->Print("MAC                Chan  sig raw/dBm  Sec  BSSID");
    // The count is tested before a line is read; lines that are skipped below do not use up the
    // limit.
    while (static_cast<int>(records.size()) < maxCount && std::getline(in, line)) {
        if (line.size() > 200)
            line.resize(200);
        ScanRecord record;
        const size_t open = line.find('[');
        const size_t close = line.find(']');
        std::string ssid;
        if (open != std::string::npos && close != std::string::npos && open < close) {
            record.flags = line.substr(open + 1, std::min<size_t>(close - open - 1, 58));
            // The suffix is eight characters long and is cut from the end: "WPA2-EAP-CCMP-preauth"
            // becomes "WPA2-EAP-CCMP".
            const size_t preauth = record.flags.find("-preauth");
            if (preauth != std::string::npos && record.flags.size() >= 8)
                record.flags.resize(record.flags.size() - 8);
            // Every further flags group is passed over (the supplicant ends
            // them with [ESS] and the like), not only the second.
            size_t at = skipBlanks(line, close + 1);
            while (at < line.size() && line[at] == '[') {
                const size_t next = line.find(']', at);
                at = next == std::string::npos ? line.size() : skipBlanks(line, next + 1);
            }
            ssid = at < line.size() ? line.substr(at, 59) : std::string();
        } else {
            // A line without a bracketed group counts as an open network, and its name is whatever
            // follows the last tab.
            record.flags = "Open";
            const size_t tab = line.rfind('\t');
            ssid = tab == std::string::npos ? std::string() : line.substr(tab + 1);
        }
        const size_t na = ssid.find("N/A");
        // Skips the marker and one separator after it: "N/A Lobby" leaves "Lobby", and "N/A" alone
        // leaves an empty name.
        if (na != std::string::npos)
            ssid = na + 4 < ssid.size() ? ssid.substr(na + 4) : std::string();
        record.ssid = trimmedEnd(ssid);
        // A MAC address takes 17 characters, six pairs and five colons; a shorter line cannot hold
        // one.
        if (line.size() < 17)
            continue;
        record.mac = line.substr(0, 17);
        size_t numbers = 17;
        if (numbers < line.size() && line[numbers] == ' ')
            numbers = line.find_first_not_of(' ', numbers);
        char* end = nullptr;
        // The first strtol leaves end at the level, and strtol itself passes over tabs and blanks.
        // A line with nothing after the address parses as frequency 0, gets channel -1 and is
        // skipped.
        const char* text = numbers < line.size() ? line.c_str() + numbers : "";
        const long frequency = std::strtol(text, &end, 10);
        const long level = std::strtol(end, nullptr, 10);
        record.channel = frequencyToChannel(static_cast<int>(frequency));
        if (record.channel < 1)
            continue;
        // Levels above 127 are brought into the negative range: 200 becomes -55, while -60 stays
        // as it is.
        record.signal = level > 127 ? static_cast<int>(level - 255) : static_cast<int>(level);
        log()->Print("%s %3d  %5ld %5d '%s'  '%s'", record.mac.c_str(), record.channel, level, record.signal,
            record.flags.c_str(), record.ssid.c_str());
        records.push_back(record);
    }
    // Clears the end-of-file state and rewinds, so the caller can read the same stream again.
    in.clear();
    in.seekg(0);
    return static_cast<int>(records.size());
}

void ScanDataCollector::run()
{
    std::vector<ScanRecord> records;
    records.reserve(c_maxRecords);
    while (m_running) {
        KvSystemCallProxyInterface::getInstance()->systemCall(c_scanCommand, true, 30);
        // Opened anew in each round, after the scan command, to read the current contents.
        std::ifstream in(kvSysPath(c_scanFile));
        const int count = parseScanResults(in, records, c_maxRecords);
        for (int i = 0; i < count; ++i) {
            BroadcastSecurity security = SecurityInvalid;
            // A record whose flags match no rule is left out of the owner's list.
            if (parseSecurity(records[i].flags, security))
                m_owner.addScanElement(records[i].mac.c_str(), records[i].ssid.c_str(), records[i].channel, security,
                    records[i].flags.c_str(), records[i].signal);
        }
        // Called after each round, even one that found nothing.
        m_owner.updateScanCounts();
        // The mutex is held for the wait alone, not during the scan or the owner's calls, so a
        // stop request does not block on them. A stop that came in meanwhile makes the condition
        // true at once and ends the loop without a further interval.
        std::unique_lock<std::mutex> lock(m_mutex);
        m_wake.wait_for(lock, std::chrono::milliseconds(c_scanMs), [this] { return !m_running.load(); });
    }
}
