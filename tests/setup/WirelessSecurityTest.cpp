// The Wi-Fi security settings and their supplicant configuration file:
// defaults, the pass-phrase rule, values that cannot add a line or a block,
// the file's mode, read-back equal to write, and a real wpa_supplicant (wired
// driver on a link of a namespace the test makes) that takes the file for
// every mode, shows the stored values through wpa_cli and re-reads the file
// on the signal sent to it by its process id.
#include "setup/WirelessSecurity.h"

#include "kv/KvChildProcess.h"
#include "kv/kvSysRoot.h"
#include "phal/PHALKeeper.h"
#include "settings/LocalInfo.h"
#include "setup/RecordingSetupHost.h"
#include "setup/WpaCli.h"
#include "support/FakePhal.h" // tests/phal
#include "support/NetNamespace.h"
#include "support/TempSysRoot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <thread>

namespace {

using Lines = std::vector<std::string>;

// The path as the panel knows it. The tests reach the file through sysroot, so this constant goes
// to sysroot.read() as it stands but must pass through sysroot.path() for stat and
// std::filesystem.
constexpr const char* c_file = "/opt/tools/.wpa_conf/wpa_supplicant.conf";

// Counts overlapping matches too, because the search resumes one character after the last hit:
// "aa" is found twice in "aaa".
size_t count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

class WirelessSecuritySettings : public SysRootTest {
protected:
    void SetUp() override { PHALKeeper::getInstance()->setPhal(&phal); }
    // The keeper is a singleton that outlives the fixture, while phal is a member of it. The
    // pointer has to be taken back before phal is destroyed.
    void TearDown() override { PHALKeeper::getInstance()->setPhal(nullptr); }

    // Every setting of every mode filled, mode by mode.
    void fill(WirelessSecurity& s)
    {
        // The setters in this loop store into the mode chosen just before them. Each value carries
        // its mode's number, so a value that ends up in another mode's block is noticed when it is
        // read back.
        for (int mode = 0; mode < 8; ++mode) {
            s.setMode(mode);
            GfString ssid = ("net-" + std::to_string(mode)).c_str();
            s.setSsid(ssid);
            s.setIdentity(("user" + std::to_string(mode)).c_str());
            s.setAnonymousIdentity(("anon" + std::to_string(mode)).c_str());
            s.setPassword(("secret" + std::to_string(mode)).c_str());
            s.setCaCert(("ca" + std::to_string(mode) + ".pem").c_str());
            // Mode 4 gets a value of its own, so the inner methods of modes 3 and 4 cannot be
            // mistaken for each other. The supplicant later shows this 7 as "auth=CHAP".
            s.setInnerAuth(mode == 4 ? 7 : 2);
        }
        // From here on the settings belong to no single mode: the round-trip test reads them back
        // whichever mode is current.
        s.setPsk("pass phrase 1");
        // One key is given with colons and one without. Both are kept as ten plain hex digits,
        // this one as "0102030405".
        s.setWepKey(0, "01:02:03:04:05");
        s.setWepKey(1, "0a0b0c0d0e");
        s.setWepKeyIndex(1);
        s.setAuthAlg(0);
        s.setPeapVersion(1);
        s.setClientCert("client.pem");
        s.setPrivateKey("key.pem");
        s.setPrivateKeyPasswd("keypass");
        // Both PAC values differ from the defaults (true and "fast.pac_file"), so a setting lost
        // on the way to the file cannot pass for a stored one.
        s.setPacProvisioning(false);
        s.setPacFile("mine.pac");
    }

    // Declared before host, which is constructed from it.
    SetupRecord record;
    RecordingSetupHost host { record };
    LocalInfo settings;
    FakePhal phal;
};

TEST_F(WirelessSecuritySettings, ANewObjectHasTheDefaults)
{
    WirelessSecurity s(&host, settings);
    // The modes run from 0 to 7, so 8 stands for no mode chosen yet.
    EXPECT_EQ(s.getMode(), 8);
    EXPECT_EQ(s.getWepKeyLength(), 1);
    EXPECT_EQ(s.getWepKeyIndex(), 0);
    EXPECT_EQ(s.getAuthAlg(), 0);
    EXPECT_EQ(s.getPeapVersion(), 0);
    s.setMode(3);
    EXPECT_EQ(s.getInnerAuth(), 4);
    EXPECT_EQ(s.getKeyMgmt(), 0);
    s.setMode(4);
    EXPECT_EQ(s.getInnerAuth(), 4);
    EXPECT_TRUE(s.isPacProvisioning());
    EXPECT_EQ(std::string(s.getPacFile().c_str()), "fast.pac_file");
    EXPECT_EQ(std::string(s.getPsk().c_str()), WirelessSecurity::c_fillerPsk);
    // Neither construction, setMode() nor the getters may send anything to the host. Only a
    // changed setting is shown.
    EXPECT_TRUE(record.lines().empty());
}

TEST_F(WirelessSecuritySettings, PassPhrasesOfEightTo63PrintableCharacters)
{
    WirelessSecurity s(&host, settings);
    // One character too few, one too many, and a phrase of allowed length that holds a line break.
    // Nothing was accepted before them, so the filler phrase has to remain after each.
    for (const std::string& bad : { std::string(7, 'a'), std::string(64, 'a'), std::string("good one\nbad") }) {
        s.setPsk(bad.c_str());
        EXPECT_EQ(std::string(s.getPsk().c_str()), WirelessSecurity::c_fillerPsk);
    }
    EXPECT_EQ(record.with("cmd ^TXT-682,0,").back(), "Error: Password must be between 8 and 63 characters in length.");
    // The two ends of the allowed range, both inclusive.
    for (const std::string& good : { std::string(8, 'a'), std::string(63, 'b') }) {
        s.setPsk(good.c_str());
        EXPECT_EQ(std::string(s.getPsk().c_str()), good);
    }
    // The phrase accepted last has 63 characters, yet eight stars are shown, so the display gives
    // away neither the phrase nor its length.
    EXPECT_EQ(record.with("cmd ^TXT-631,0,").back(), "********");
    for (const std::string& line : record.lines())
        EXPECT_EQ(line.find("bbbbbbbb"), std::string::npos) << line;
}

TEST_F(WirelessSecuritySettings, SsidsAreCutTo32AndIdentitiesAreKeptPerMode)
{
    WirelessSecurity s(&host, settings);
    s.setMode(4);
    GfString ssid(std::string(40, 's').c_str());
    s.setSsid(ssid);
    // setSsid() shortens the caller's own string as well, from 40 to 32 characters, which is why
    // the tests pass it a named GfString.
    EXPECT_EQ(ssid.size(), 32u);
    EXPECT_EQ(record.with("cmd ^TXT-700,0,"), (Lines { std::string(32, 's') }));
    // The identity goes to the mode that is current. Writing "three" under mode 3 must leave the
    // "four" of mode 4 alone.
    s.setIdentity("four");
    s.setMode(3);
    s.setIdentity("three");
    s.setMode(4);
    EXPECT_EQ(std::string(s.getIdentity().c_str()), "four");
}

TEST_F(WirelessSecuritySettings, FileNamesAndWepKeysAreChecked)
{
    WirelessSecurity s(&host, settings);
    s.setMode(5);
    // A climb out of the certificate folder, a subfolder, a quote that would end the value in the
    // file, and the parent folder itself. A refused name leaves the setting empty.
    for (const char* bad : { "../../etc/shadow", "a/b.pem", "x\".pem", ".." }) {
        s.setCaCert(bad);
        EXPECT_EQ(std::string(s.getCaCert().c_str()), "") << bad;
    }
    s.setCaCert("ca.pem");
    EXPECT_EQ(std::string(s.getCaCert().c_str()), "ca.pem");
    // The colons are dropped and the letters keep their case: 14 characters become 10 hex digits.
    s.setWepKey(0, "AB:CD:EF:01:23");
    EXPECT_EQ(std::string(s.getWepKey(0).c_str()), "ABCDEF0123");
    // The line break and the brace make this no key at all, so the one stored before it stays.
    s.setWepKey(0, "12345\n}");
    EXPECT_EQ(std::string(s.getWepKey(0).c_str()), "ABCDEF0123");
}

TEST_F(WirelessSecuritySettings, SharedWepFallsBackToOpenWithoutThePlatformsSupport)
{
    WirelessSecurity s(&host, settings);
    // The fake platform is left as the fixture made it. The request for 1 is stored as 0, and the
    // panel is told "Open" once, so display and setting agree.
    s.setAuthAlg(1);
    EXPECT_EQ(s.getAuthAlg(), 0);
    EXPECT_EQ(record.with("cmd ^TXT-679,0,"), (Lines { "Open" }));
}

TEST_F(WirelessSecuritySettings, RestoreGivesBackTheBackup)
{
    WirelessSecurity s(&host, settings);
    fill(s);
    s.setSimpleMode(2);
    // Taken while simple mode 2 is current. The lines after it change the mode, a value of mode 5
    // and two values shared by the modes, so the restore is tried on each kind.
    s.backupSettings();
    s.setEnterpriseMode(5);
    s.setIdentity("changed");
    s.setPsk("another phrase");
    s.setWepKeyIndex(3);
    s.restoreSettings();
    EXPECT_EQ(s.getMode(), 2);
    EXPECT_EQ(s.getSimpleMode(), 2);
    EXPECT_EQ(std::string(s.getPsk().c_str()), "pass phrase 1");
    EXPECT_EQ(s.getWepKeyIndex(), 1);
    // The changed identity was stored under mode 5, so that mode has to be selected to see that
    // "user5" is back.
    s.setMode(5);
    EXPECT_EQ(std::string(s.getIdentity().c_str()), "user5");
}

TEST_F(WirelessSecuritySettings, TheFileHasEightBlocksAndOnlyTheCurrentOneEnabled)
{
    WirelessSecurity s(&host, settings);
    fill(s);
    s.setSimpleMode(2);
    ASSERT_TRUE(s.saveSettings());
    const std::string text = sysroot.read(c_file);
    EXPECT_EQ(count(text, "network={"), 8u);
    // One enabled block and seven disabled ones make up the eight, so each block carries exactly
    // one of the two lines.
    EXPECT_EQ(count(text, "\tdisabled=0"), 1u);
    EXPECT_EQ(count(text, "\tdisabled=1"), 7u);
    // The order of the blocks matters: the supplicant numbers networks as they come in the file,
    // and the tests below use the mode as that number.
    EXPECT_LT(text.find("# Mode:Open"), text.find("# Mode:EAP-FAST"));
    // The comment, the opening line and disabled=0 are searched as one string, which ties the
    // enabled block to mode 2 and not just to some block.
    const size_t psk = text.find("# Mode:WPA-PSK\nnetwork={\n\tdisabled=0\n");
    EXPECT_NE(psk, std::string::npos) << text;
    EXPECT_NE(text.find("\tpsk=\"pass phrase 1\"\n"), std::string::npos);
    // The setting holds the bare name "ca3.pem", while the file gets the full path under the
    // system root.
    EXPECT_NE(text.find("\tca_cert=\"" + kvSysPath("/etc/cert/ca3.pem") + "\"\n"), std::string::npos);
    EXPECT_NE(text.find("\tprivate_key_passwd=\"keypass\"\n"), std::string::npos);
    struct stat info { };
    ASSERT_EQ(::stat(sysroot.path(c_file).c_str(), &info), 0);
    // The mask drops the file type bits. The file holds pass phrases and passwords in plain text,
    // so only its owner may read it.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// A factory panel may keep the file elsewhere and link it in: the save goes
// where the link leads, and the link stays.
TEST_F(WirelessSecuritySettings, TheFileIsWrittenWhereItsLinkLeads)
{
    const std::string kept = "/opt/qel/user/wpa_supplicant.conf";
    sysroot.write(kept, "old");
    std::filesystem::create_directories(std::filesystem::path(sysroot.path(c_file)).parent_path());
    // The target is relative to the link's folder: two levels up from /opt/tools/.wpa_conf is
    // /opt, then qel/user. An absolute target would lead out of the test's system root.
    std::filesystem::create_symlink("../../qel/user/wpa_supplicant.conf", sysroot.path(c_file));
    WirelessSecurity s(&host, settings);
    fill(s);
    ASSERT_TRUE(s.saveSettings());
    // A save that renamed a new file over this path would replace the link and leave the old text
    // at its target.
    EXPECT_TRUE(std::filesystem::is_symlink(sysroot.path(c_file)));
    EXPECT_EQ(count(sysroot.read(kept), "network={"), 8u);
    struct stat info { };
    ASSERT_EQ(::stat(sysroot.path(kept).c_str(), &info), 0);
    // The target existed before the save, so the mode has to be set on an existing file too, not
    // only on a new one.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(WirelessSecuritySettings, QuotesAndLineBreaksCannotAddABlock)
{
    WirelessSecurity s(&host, settings);
    s.setMode(0);
    // 26 characters long, so it stays under the limit of 32 and reaches the file uncut. Written
    // raw, it would close its own block and open a ninth.
    GfString ssid("x\"\n}\nnetwork={\n\tssid=\"evil");
    s.setSsid(ssid);
    s.setMode(3);
    s.setIdentity("me\"\n\tpassword=\"p");
    s.setPassword("a\nb");
    ASSERT_TRUE(s.saveSettings());
    const std::string text = sysroot.read(c_file);
    EXPECT_EQ(count(text, "network={"), 8u) << text;
    // Modes 3, 4, 6 and 7 each write a password line, also when it is empty. The identity above
    // would add a fifth if its line break got through.
    EXPECT_EQ(count(text, "\tpassword="), 4u) << text;
    // The text is not even present inside a quoted value: an SSID like this one is written in an
    // encoded form, which the reading below has to undo.
    EXPECT_EQ(text.find("evil"), std::string::npos) << text;
    WirelessSecurity back(&host, settings);
    ASSERT_TRUE(back.loadSettings());
    back.setMode(0);
    EXPECT_EQ(std::string(back.getSsid().c_str()), std::string(ssid.c_str()));
    back.setMode(3);
    EXPECT_EQ(std::string(back.getIdentity().c_str()), "me\"\n\tpassword=\"p");
    EXPECT_EQ(std::string(back.getPassword().c_str()), "a\nb");
}

// The parameter is the mode that is current when the file is written, and so the one whose block
// is enabled.
class WirelessSecurityRoundTrip : public WirelessSecuritySettings, public testing::WithParamInterface<int> { };

TEST_P(WirelessSecurityRoundTrip, ReadBackEqualsWrite)
{
    const int mode = GetParam();
    WirelessSecurity s(&host, settings);
    fill(s);
    // Modes 0 to 2 are the simple ones and 3 to 7 the enterprise ones. Each group remembers its
    // own last choice besides the current mode.
    if (mode <= 2)
        s.setSimpleMode(mode);
    else
        s.setEnterpriseMode(mode);
    ASSERT_TRUE(s.saveSettings());
    // A second object, so that each value checked below can only come from the file.
    WirelessSecurity back(&host, settings);
    ASSERT_TRUE(back.loadSettings());
    EXPECT_EQ(back.getMode(), mode);
    EXPECT_EQ(mode <= 2 ? back.getSimpleMode() : back.getEnterpriseMode(), mode);
    EXPECT_EQ(std::string(back.getPsk().c_str()), "pass phrase 1");
    EXPECT_EQ(std::string(back.getWepKey(0).c_str()), "0102030405");
    EXPECT_EQ(std::string(back.getWepKey(1).c_str()), "0a0b0c0d0e");
    EXPECT_EQ(back.getWepKeyIndex(), 1);
    EXPECT_EQ(back.getPeapVersion(), 1);
    EXPECT_EQ(std::string(back.getClientCert().c_str()), "client.pem");
    EXPECT_EQ(std::string(back.getPrivateKey().c_str()), "key.pem");
    EXPECT_EQ(std::string(back.getPrivateKeyPasswd().c_str()), "keypass");
    EXPECT_FALSE(back.isPacProvisioning());
    EXPECT_EQ(std::string(back.getPacFile().c_str()), "mine.pac");
    // All eight blocks are written whichever mode is enabled, so the values of the other modes
    // must survive as well.
    for (int m = 0; m < 8; ++m) {
        SCOPED_TRACE(m);
        back.setMode(m);
        EXPECT_EQ(std::string(back.getSsid().c_str()), "net-" + std::to_string(m));
        // Only the blocks that carry a setting give it back.
        const bool eap = m >= 3;
        EXPECT_EQ(std::string(back.getIdentity().c_str()), eap ? "user" + std::to_string(m) : "");
        // Mode 5 identifies itself with the client certificate and private key, so its block has
        // no password and the one given by fill() is not read back.
        EXPECT_EQ(std::string(back.getPassword().c_str()), eap && m != 5 ? "secret" + std::to_string(m) : "");
        EXPECT_EQ(std::string(back.getAnonymousIdentity().c_str()), m == 4 || m == 7 ? "anon" + std::to_string(m) : "");
        EXPECT_EQ(std::string(back.getCaCert().c_str()), m >= 3 && m <= 5 ? "ca" + std::to_string(m) + ".pem" : "");
        if (m == 3) {
            EXPECT_EQ(back.getInnerAuth(), 2);
        }
        if (m == 4) {
            EXPECT_EQ(back.getInnerAuth(), 7);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, WirelessSecurityRoundTrip, testing::Range(0, 8), [](const testing::TestParamInfo<int>& info) {
        std::string name = WirelessSecurity::modeFileName(info.param);
        // GoogleTest allows only letters, digits and underscores in these names, so "WPA-PSK" has
        // to become "WPAPSK".
        name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
        return name;
    });

TEST_F(WirelessSecuritySettings, AnUnknownModeStopsTheReading)
{
    sysroot.write(c_file,
        "ctrl_interface=/x\n# Mode:Open\nnetwork={\n\tdisabled=1\n\tssid=\"a\"\n}\n\n# Mode:Other\nnetwork={\n"
        "\tdisabled=0\n\tssid=\"b\"\n}\n");
    WirelessSecurity s(&host, settings);
    EXPECT_TRUE(s.loadSettings());
    // The enabled block stood under the unknown name and was not read, so no mode is chosen. The
    // Open block before it was kept, and the load still counts as successful.
    EXPECT_EQ(s.getMode(), 8);
    s.setMode(0);
    EXPECT_EQ(std::string(s.getSsid().c_str()), "a");
}

// The mode comment names its mode by its start; the first name that fits wins.
TEST_F(WirelessSecuritySettings, AModeCommentIsKnownByTheStartOfItsName)
{
    // The first comment ends in a carriage return and the second in extra words. An exact
    // comparison of names would miss both.
    sysroot.write(c_file,
        "ctrl_interface=/x\r\n# Mode:WPA-PSK\r\nnetwork={\n\tdisabled=1\n\tssid=\"a\"\n}\n\n"
        "# Mode:EAP-TTLS (site B)\nnetwork={\n\tdisabled=0\n\tssid=\"b\"\n}\n");
    WirelessSecurity s(&host, settings);
    EXPECT_TRUE(s.loadSettings());
    EXPECT_EQ(s.getMode(), 4);
    EXPECT_EQ(s.getEnterpriseMode(), 4);
    EXPECT_EQ(std::string(s.getSsid().c_str()), "b");
    s.setMode(2);
    EXPECT_EQ(std::string(s.getSsid().c_str()), "a");
}

// A real supplicant, wired driver, on eth0 of the test's own namespace.
class WirelessSecuritySupplicant : public WirelessSecuritySettings {
protected:
    // Without a namespace no link is made. The test then skips itself through NETNS_OR_SKIP before
    // it needs one.
    void SetUp() override
    {
        WirelessSecuritySettings::SetUp();
        if (!ns.ok())
            return;
        ASSERT_TRUE(ns.ip({ "link", "add", "eth0", "type", "veth", "peer", "name", "eth0p" }));
        ASSERT_TRUE(ns.ip({ "link", "set", "eth0", "up" }));
        std::filesystem::create_directories(sysroot.path("/var/run"));
    }
    // Starts the supplicant on the saved file and waits up to 10 seconds (200 times 50 ms) for its
    // control socket. The child is returned even when the wait runs out, so the caller has to
    // check for the socket.
    std::unique_ptr<KvChildProcess> start()
    {
        auto child = KvChildProcess::spawn(ns.exec({ "/sbin/wpa_supplicant", "-D", "wired", "-i", "eth0", "-c",
            sysroot.path(c_file), "-f", sysroot.path("/var/log/wpa.log") }));
        for (int i = 0; i < 200 && child && !std::filesystem::exists(control() + "/eth0"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return child;
    }
    // The supplicant opens its socket in the directory named in its configuration file, so the
    // saved file has to name this same path.
    std::string control() { return kvSysPath(WirelessSecurity::c_controlDirectory); }
    // "wpa_cli ... get_network id key", its output without the line end.
    std::string get(int id, const char* key) { return wpaCliGetNetwork(sysroot, control(), "eth0", id, key); }
    NetNamespace ns;
};

TEST_F(WirelessSecuritySupplicant, TakesTheFileForEveryModeAndReloadsOnItsSignal)
{
    NETNS_OR_SKIP(ns);
    if (!std::filesystem::exists("/sbin/wpa_supplicant") || !std::filesystem::exists("/sbin/wpa_cli"))
        GTEST_SKIP() << "wpa_supplicant is not installed (tools/deps/net.txt)";
    WirelessSecurity s(&host, settings);
    fill(s);
    GfString odd("quote\" here");
    s.setMode(1);
    s.setSsid(odd);
    for (int mode = 0; mode < 8; ++mode) {
        SCOPED_TRACE(mode);
        if (mode <= 2)
            s.setSimpleMode(mode);
        else
            s.setEnterpriseMode(mode);
        ASSERT_TRUE(s.saveSettings());
        auto supplicant = start();
        ASSERT_TRUE(supplicant);
        ASSERT_TRUE(std::filesystem::exists(control() + "/eth0")) << sysroot.read("/var/log/wpa.log");
        // Networks are numbered from 0 in file order, so the id equals the mode. The next line
        // looks at the following block, which for mode 7 wraps round to 0.
        EXPECT_EQ(get(mode, "disabled"), "0");
        EXPECT_EQ(get((mode + 1) % 8, "disabled"), "1");
        EXPECT_EQ(get(0, "ssid"), "\"net-0\"");
        EXPECT_EQ(get(1, "ssid"), "\"quote\" here\"");
        EXPECT_EQ(get(2, "key_mgmt"), "WPA-PSK");
        EXPECT_EQ(get(3, "eap"), "PEAP");
        EXPECT_EQ(get(3, "identity"), "\"user3\"");
        EXPECT_EQ(get(4, "phase2"), "\"auth=CHAP\"");
        EXPECT_EQ(get(5, "client_cert"), "\"" + kvSysPath("/etc/cert/client.pem") + "\"");
        EXPECT_EQ(get(7, "pac_file"), "\"" + kvSysPath("/etc/cert/mine.pac") + "\"");
        // Done in the last round only, because the rename would break the check for "net-0" in any
        // round after it.
        if (mode == 7) {
            // The supplicant hears of the next write by its own id.
            s.setSupplicantPid(supplicant->pid());
            // The SSID of mode 0 is changed and mode 7 selected again before the save, so the
            // enabled block stays the same and only the name differs.
            s.setMode(0);
            GfString renamed("renamed");
            s.setSsid(renamed);
            s.setMode(7);
            ASSERT_TRUE(s.saveSettings());
            std::string ssid;
            // The signal is handled some time after the save returns, so the answer is polled,
            // with 100 pauses of 50 ms at most.
            for (int i = 0; i < 100 && (ssid = get(0, "ssid")) != "\"renamed\""; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            EXPECT_EQ(ssid, "\"renamed\"");
        }
        supplicant->kill();
        for (int i = 0; i < 100 && std::filesystem::exists(control() + "/eth0"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // A socket left behind would make the next start() believe at once that the new supplicant
        // is ready. Removing a path that is already gone is no error.
        std::filesystem::remove(control() + "/eth0");
    }
}

} // namespace
