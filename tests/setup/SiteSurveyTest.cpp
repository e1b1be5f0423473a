// The Wi-Fi site survey: recorded scan results parsed into channels,
// signals, flags and names; the security types; ageing of access points no
// longer heard; and the page's rows, scroll buttons and sort columns.
#include "setup/SiteSurvey.h"

#include "base/TimerManager.h"
#include "setup/RecordingSetupHost.h"
#include "setup/ScanDataCollector.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

using Lines = std::vector<std::string>;
using Record = ScanDataCollector::ScanRecord;

// Time stands still for the timers, so the tests call the survey's scan counts and screen updates
// themselves.
uint64_t stoppedClock()
{
    return 0;
}

// The stream goes to the parser without a check. A file that cannot be opened gives a failed
// stream, from which no record is read.
std::vector<Record> parsed(const std::string& path)
{
    std::ifstream in(path);
    std::vector<Record> records;
    ScanDataCollector::parseScanResults(in, records, ScanDataCollector::c_maxRecords);
    return records;
}

TEST(SiteSurveyScan, RecordedResultsParseToChannelsSignalsAndFlags)
{
    const std::vector<Record> records = parsed(std::string(ZEV_TEST_DATA) + "/scan_results.txt");
    // An assertion and not an expectation, because the loop below uses the record's index in a
    // table of eight rows.
    ASSERT_EQ(records.size(), 8u);
    struct Want {
        const char* mac;
        int channel;
        int signal;
        const char* flags;
        const char* ssid;
    };
    const Want want[] = {
        { "00:11:22:33:44:55", 6, -45, "WPA-PSK-TKIP", "Home" },
        { "00:11:22:33:44:01", 1, -55, "WPA2-EAP-CCMP", "Office" },
        { "00:11:22:33:44:13", 13, 127, "WPA-EAP-TKIP", "Thirteen" },
        { "00:11:22:33:44:14", 14, 0, "WEP", "Fourteen" },
        { "00:11:22:33:44:83", 183, -70, "ESS", "Japan" },
        { "00:11:22:33:44:36", 36, -60, "WPA2-PSK-CCMP", "Five GHz" },
        { "00:11:22:33:44:65", 165, -80, "WPA2-PSK-CCMP", "Top" },
        { "00:11:22:33:44:77", 11, -50, "Open", "OpenNet" },
    };
    for (size_t i = 0; i < records.size(); ++i) {
        // Adds the row number to a failure, as the comparisons alone would not tell which record
        // differs.
        SCOPED_TRACE(i);
        EXPECT_EQ(records[i].mac, want[i].mac);
        EXPECT_EQ(records[i].channel, want[i].channel);
        EXPECT_EQ(records[i].signal, want[i].signal);
        EXPECT_EQ(records[i].flags, want[i].flags);
        EXPECT_EQ(records[i].ssid, want[i].ssid);
    }
}

TEST(SiteSurveyScan, AMissingFileGivesNoRecords)
{
    EXPECT_TRUE(parsed("/nonexistent/wpa_scandata").empty());
}

struct SecurityRow {
    const char* name;
    const char* flags;
    // False when the flags are not recognised. That differs from "N/A", which is recognised and
    // gives SecurityUnknown.
    bool known;
    BroadcastSecurity security;
};

class SiteSurveySecurity : public testing::TestWithParam<SecurityRow> { };

// The type is compared only for recognised flags; for the others the false result is what counts,
// and a caller should not rely on the type.
TEST_P(SiteSurveySecurity, FlagsGiveTheType)
{
    BroadcastSecurity security = SecurityInvalid;
    EXPECT_EQ(ScanDataCollector::parseSecurity(GetParam().flags, security), GetParam().known);
    if (GetParam().known) {
        EXPECT_EQ(security, GetParam().security);
    }
}

// WPA2 begins with the same letters as WPA, so the rows hold the two apart with flags that
// otherwise match in form. A mode alone, ESS or IBSS, means an open network.
INSTANTIATE_TEST_SUITE_P(Rows, SiteSurveySecurity,
    testing::Values(SecurityRow { "Wep", "WEP", true, SecurityWep },
        SecurityRow { "Psk", "WPA-PSK-TKIP", true, SecurityWpaPsk },
        SecurityRow { "Wpa2", "WPA2-EAP-CCMP", true, SecurityWpa2 },
        SecurityRow { "Wpa", "WPA-EAP-TKIP", true, SecurityWpa }, SecurityRow { "Open", "Open", true, SecurityNone },
        SecurityRow { "NotAvailable", "N/A", true, SecurityUnknown },
        SecurityRow { "OpenByItsModeAlone", "ESS", true, SecurityNone },
        SecurityRow { "OpenAdHoc", "IBSS", true, SecurityNone },
        SecurityRow { "Unknown", "P2P", false, SecurityInvalid }),
    [](const testing::TestParamInfo<SecurityRow>& info) { return info.param.name; });

// Channels are 5 MHz apart: (2412 - 2407) / 5 is 1, (4915 - 4000) / 5 is 183 and (5180 - 5000) / 5
// is 36. Channel 14 at 2484 breaks the pattern and needs its own case. Frequencies that belong to
// no channel give -1.
TEST(SiteSurveyScan, FrequenciesGiveChannels)
{
    const int table[][2] = { { 2412, 1 }, { 2472, 13 }, { 2484, 14 }, { 4915, 183 }, { 5180, 36 }, { 5825, 165 },
        { 2400, -1 }, { 5030, -1 } };
    for (const auto& row : table)
        EXPECT_EQ(ScanDataCollector::frequencyToChannel(row[0]), row[1]) << row[0];
}

// The survey is declared last because it is built from the host and the timers, and so it is also
// destroyed before them.
class SiteSurveyList : public testing::Test {
protected:
    SetupRecord record;
    RecordingSetupHost host { record };
    TimerManager timers { stoppedClock };
    SiteSurvey survey { host, timers, false };
};

// The entry outlives three counts and leaves at the fourth. The first count belongs to the scan
// that reported it, the next three to scans without it.
TEST_F(SiteSurveyList, AnAccessPointLeavesAfterTheThirdScanWithoutIt)
{
    survey.addScanElement("00:11:22:33:44:55", "Home", 6, SecurityWpaPsk, "WPA-PSK", -45);
    survey.updateScanCounts();
    survey.updateScanCounts();
    survey.updateScanCounts();
    EXPECT_EQ(survey.elements().size(), 1u);
    survey.updateScanCounts();
    EXPECT_TRUE(survey.elements().empty());
}

// A first report at -100 is too weak to add an entry. For a known entry the report at -120 still
// counts as heard: the lifetime is back at 4 after one count, and the security is updated, but the
// signal stays at -60.
TEST_F(SiteSurveyList, WeakReportsRefreshWithoutChangingTheSignal)
{
    survey.addScanElement("aa", "A", 1, SecurityWpa2, "WPA2", -100);
    EXPECT_TRUE(survey.elements().empty());
    survey.addScanElement("bb", "B", 1, SecurityUnknown, "N/A", -60);
    survey.updateScanCounts();
    survey.addScanElement("bb", "B", 1, SecurityWpa2, "WPA2", -120);
    const auto list = survey.elements();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].signal, -60);
    EXPECT_EQ(list[0].lifetime, 4);
    EXPECT_EQ(list[0].security, SecurityWpa2);
}

// Twelve entries meet ten rows, whose names stand at 740, 745 and so on to 785. Each scroll moves
// one entry, so after two the last row shows the twelfth and address 791 is disabled. A third
// scroll leaves that row without an entry.
TEST_F(SiteSurveyList, ScrollButtonsFollowTheRowsLeft)
{
    // Each entry has its own address, mac10 to mac21, so none replaces another, and falling
    // signals from -50 to -61 fix the order.
    for (int i = 0; i < 12; ++i)
        survey.addScanElement(("mac" + std::to_string(10 + i)).c_str(), "x", 1, SecurityNone, "Open", -50 - i);
    // Takes the newest command for an address, since the record grows over several updates. At
    // least one must have been sent, or back() has nothing to return.
    auto last = [&](uint32_t address) { return record.with("cmd ^ENA-" + std::to_string(address) + ",").back(); };
    survey.updateScreen();
    EXPECT_EQ(last(791), "1");
    EXPECT_EQ(last(790), "0");
    // Strongest first by default.
    EXPECT_EQ(record.with("cmd ^TXT-743,0,").back(), "-50 dBm");
    survey.scrollDown();
    survey.updateScreen();
    EXPECT_EQ(last(791), "1");
    EXPECT_EQ(last(790), "1");
    survey.scrollDown();
    survey.updateScreen();
    EXPECT_EQ(last(791), "0");
    EXPECT_EQ(record.with("cmd ^TXT-785,0,").back(), "x");
    // Past the end the last row is emptied.
    survey.scrollDown();
    survey.updateScreen();
    EXPECT_EQ(record.with("cmd ^TXT-785,0,").back(), "");
}

// Equal signals leave the name alone to decide the order. Comparing bytes would put "alpha" after
// the capitals. "Net" comes before "Net2" as the shorter of two equal beginnings, and choosing the
// same column again reverses the whole list.
TEST_F(SiteSurveyList, SortingBySsidIgnoresCaseAndTheSameColumnTurnsIt)
{
    survey.addScanElement("m1", "Net2", 1, SecurityNone, "Open", -50);
    survey.addScanElement("m2", "alpha", 1, SecurityNone, "Open", -50);
    survey.addScanElement("m3", "Bravo", 1, SecurityNone, "Open", -50);
    survey.addScanElement("m4", "Net", 1, SecurityNone, "Open", -50);
    survey.sortSelect(1);
    record.clear();
    survey.updateScreen();
    // Reads the names back from the texts last sent to the first four rows, 740, 745, 750 and 755,
    // so it checks what is drawn and not the survey's inner order.
    auto names = [&] {
        Lines out;
        for (int row = 0; row < 4; ++row)
            out.push_back(record.with("cmd ^TXT-" + std::to_string(740 + 5 * row) + ",0,").back());
        return out;
    };
    EXPECT_EQ(names(), (Lines { "alpha", "Bravo", "Net", "Net2" }));
    survey.sortSelect(1);
    EXPECT_EQ(record.with("ch 759=").back(), "1");
    survey.updateScreen();
    EXPECT_EQ(names(), (Lines { "Net2", "Net", "Bravo", "alpha" }));
}

// Press channels count from 740 by row, and the rows run from the strongest signal down: 740 is
// "Strong", 741 "Weak" and 742 "Hidden". Address 793 is enabled only while the selected access
// point is on the screen and its security is known.
TEST_F(SiteSurveyList, ARowPressSelectsItsAccessPointAndASecondPressClearsIt)
{
    survey.addScanElement("m1", "Strong", 6, SecurityWpaPsk, "WPA-PSK-CCMP", -40);
    survey.addScanElement("m2", "Weak", 11, SecurityWep, "WEP", -70);
    survey.addScanElement("m3", "Hidden", 1, SecurityUnknown, "N/A", -80);
    auto last = [&](const std::string& prefix) { return record.with(prefix).back(); };
    EXPECT_FALSE(survey.getSelectedAP().selected);
    // The press waits for the drawing.
    survey.selectAP(741);
    EXPECT_FALSE(survey.getSelectedAP().selected);
    survey.updateScreen();
    _ScanElement chosen = survey.getSelectedAP();
    EXPECT_TRUE(chosen.selected);
    EXPECT_EQ(std::string(chosen.ssid.c_str()), "Weak");
    EXPECT_EQ(chosen.security, SecurityWep);
    EXPECT_EQ(last("ch 741="), "1");
    EXPECT_EQ(last("ch 740="), "0");
    EXPECT_EQ(last("cmd ^ENA-793,"), "1");

    // Another row moves the selection; the list keeps one mark.
    survey.selectAP(740);
    survey.updateScreen();
    EXPECT_EQ(std::string(survey.getSelectedAP().ssid.c_str()), "Strong");
    EXPECT_EQ(last("ch 740="), "1");
    EXPECT_EQ(last("ch 741="), "0");
    // Counts the marks over the whole list, as getSelectedAP() returns one entry and would not
    // reveal a second.
    int marked = 0;
    for (const _ScanElement& entry : survey.elements())
        marked += entry.selected ? 1 : 0;
    EXPECT_EQ(marked, 1);

    // Scrolled off the screen, the selection cannot be acted on.
    survey.scrollDown();
    survey.updateScreen();
    EXPECT_EQ(last("cmd ^ENA-793,"), "0");
    survey.scrollUp();
    survey.updateScreen();
    EXPECT_EQ(last("cmd ^ENA-793,"), "1");

    // The row is selected already, so this press clears the selection and disables address 793.
    survey.selectAP(740);
    survey.updateScreen();
    EXPECT_FALSE(survey.getSelectedAP().selected);
    EXPECT_EQ(last("ch 740="), "0");
    EXPECT_EQ(last("cmd ^ENA-793,"), "0");

    // An access point without security information cannot be used.
    survey.selectAP(742);
    survey.updateScreen();
    EXPECT_EQ(std::string(survey.getSelectedAP().ssid.c_str()), "Hidden");
    EXPECT_EQ(last("cmd ^ENA-793,"), "0");
    // A row without an entry selects nothing.
    survey.selectAP(749);
    survey.updateScreen();
    EXPECT_EQ(std::string(survey.getSelectedAP().ssid.c_str()), "Hidden");
}

// A row press is only remembered until the next drawing. Clearing the page has to forget it, or
// the next update would select a row pressed on the page before it was cleared.
TEST_F(SiteSurveyList, ClearingThePageDropsARowPressNotYetDrawn)
{
    survey.addScanElement("m1", "Strong", 6, SecurityWpaPsk, "WPA-PSK-CCMP", -40);
    survey.selectAP(740);
    survey.clearScreen();
    survey.updateScreen();
    EXPECT_FALSE(survey.getSelectedAP().selected);
    EXPECT_EQ(record.with("ch 740=").back(), "0");
}

} // namespace
