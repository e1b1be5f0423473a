// The site survey's scanning thread "ScanDataCollector": about every ten
// seconds it has the supplicant's command line tool scan and write its
// results to "/var/run/wpa_scandata", parses that file and hands each access
// point to the survey's list, then ages the list by one scan.
//
// The parser takes any stream, so recorded scan results drive it directly.
// While the thread lives, the supplicant's roaming is off when the roaming
// setting has it on; it is switched back on when the thread goes.
#pragma once

#include "kv/CKvThread.h"
#include "setup/ScanElement.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <istream>
#include <mutex>
#include <string>
#include <vector>

class SiteSurvey;

class ScanDataCollector : public CKvThread {
public:
    static constexpr const char* c_threadName = "ScanDataCollector";
    static constexpr const char* c_scanFile = "/var/run/wpa_scandata";
    static constexpr const char* c_scanCommand
        = "/opt/tools/wpa_cli scan; /opt/tools/wpa_cli scan_results > /var/run/wpa_scandata";
    static constexpr int c_maxRecords = 100;
    static constexpr long c_scanMs = 10000;

    struct ScanRecord {
        std::string mac;
        int channel = -1;
        int signal = 0;
        std::string ssid;
        std::string flags;
    };

    explicit ScanDataCollector(SiteSurvey& owner);
    ~ScanDataCollector() override;

    // Ends the cycle under way and the thread; returns once it has left.
    void stopCollecting();

    // At most maxCount records from the scan results in the stream (two
    // header lines, then BSSID, frequency, level, flags and SSID by tabs).
    static int parseScanResults(std::istream& in, std::vector<ScanRecord>& records, int maxCount);
    // The security type of a flags text; false when none is recognised.
    static bool parseSecurity(const std::string& flags, BroadcastSecurity& security);
    // -1 for a frequency outside the tabled bands.
    static int frequencyToChannel(int megahertz);

protected:
    void run() override;
    void onStopRequest() override;

private:
    SiteSurvey& m_owner;
    std::atomic<bool> m_running { true };
    std::mutex m_mutex;
    std::condition_variable m_wake;
};
