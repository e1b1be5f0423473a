// The expansion box's package: accepted only while the box is enabled and its
// card manager runs, copied on to the box (recorded under the system root),
// the box told to reboot, the package removed; a copy that cannot be made
// fails the install.
#include "kv/kvHostAction.h"
#include "media/CardDigitalVideo.h"
#include "media/CardExpansionBox.h"
#include "media/CardManager.h"
#include "settings/LocalInfo.h"
#include "support/ServiceSlot.h"
#include "support/TempSysRoot.h"
#include "support/VideoBoxPeer.h"
#include "vorp/IMXFirmwareTransfer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>

namespace {

// Installers that show no warning.
const ServiceSlot<SetupInterface> noSetup;

// One limit of 30 s serves both the card's transfer and the wait for the reboot request.
constexpr int c_waitMs = 30000;
constexpr uint8_t c_box = IMXFirmwareTransfer::c_boxObject;

class IMXFirmwareBox : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::mkdir(m_dir.c_str(), 0700);
        // The peer is up before the card gets its host name and the manager starts, so the card
        // finds something to talk to.
        m_box = std::make_unique<VideoBoxPeer>(VIDEO_BOX, m_dir);
        ASSERT_TRUE(m_box->ready());
        LocalInfo::getInstance()->setBreakoutBoxEnable(1);
        auto card = std::make_unique<CardDigitalVideo>(0, &m_cards);
        // The raw pointer is taken before the move, since the manager owns the card afterwards. It
        // stays usable for as long as m_cards keeps that card.
        m_card = card.get();
        m_card->setTransferTimeoutMs(c_waitMs);
        m_cards.setCard(std::move(card));
        m_card->setServer(m_box->host().c_str());
        m_cards.start();
        // Stands for a package just received under its temporary name; the disk-file tests pass
        // this path to the installer.
        m_root.write("/opt/upgrade/.fw.tmp", "box image");
    }
    // The setting belongs to the whole process, so it is switched off again for the tests that
    // follow.
    void TearDown() override { LocalInfo::getInstance()->setBreakoutBoxEnable(0); }

    std::string hostActions() const
    {
        // Without a log no command has been recorded. The empty string lets callers search it
        // without a failed read.
        return m_root.exists(c_kvHostActionLog) ? m_root.read(c_kvHostActionLog) : std::string();
    }
    bool rebooted(int ms) const
    {
        // Looks through the whole list, since the box may get other requests before or after the
        // reboot.
        return m_box->waitRequests(
            [](const auto& r) { return std::find(r.begin(), r.end(), "reboot") != r.end(); }, ms);
    }

    // The order of these members matters. m_dir is derived from m_root, m_expansionBox points to
    // m_cards and m_installer to m_expansionBox; destruction runs in reverse, so a user goes
    // before what it points to.
    TempSysRoot m_root;
    std::string m_dir = m_root.path("/tmp") + "/box";
    std::unique_ptr<VideoBoxPeer> m_box;
    CardManager m_cards;
    CardDigitalVideo* m_card = nullptr;
    CardExpansionBox m_expansionBox { &m_cards };
    IMXFirmwareTransfer m_installer { nullptr, nullptr, noSetup.ref(), false, &m_expansionBox };
};

TEST_F(IMXFirmwareBox, AcceptedOnlyWhileEnabledAndStarted)
{
    // The box's object is taken under parent 0 and refused under parent 1, whatever the state of
    // the box.
    EXPECT_TRUE(m_installer.IsValidParentObjectID(0, c_box));
    EXPECT_EQ(m_installer.GetFileNameForObject(0, c_box), "/opt/upgrade/plz-avb.tar.gz");
    EXPECT_FALSE(m_installer.IsValidParentObjectID(1, c_box));

    LocalInfo::getInstance()->setBreakoutBoxEnable(0);
    EXPECT_FALSE(m_installer.IsValidParentObjectID(0, c_box));
    LocalInfo::getInstance()->setBreakoutBoxEnable(1);

    // Here the box is enabled but its manager was not started, which alone is enough to refuse the
    // package.
    CardManager idle;
    CardExpansionBox idleBox(&idle);
    IMXFirmwareTransfer notStarted(nullptr, nullptr, noSetup.ref(), false, &idleBox);
    EXPECT_FALSE(notStarted.IsValidParentObjectID(0, c_box));
    IMXFirmwareTransfer noManager(nullptr, nullptr, noSetup.ref(), false);
    EXPECT_FALSE(noManager.IsValidParentObjectID(0, c_box));
    // The other objects do not depend on the box.
    EXPECT_TRUE(noManager.IsValidParentObjectID(0, 3));
}

TEST_F(IMXFirmwareBox, InstallCopiesToTheBoxAndReboots)
{
    EXPECT_EQ(m_installer.PostProcessFirmwareTransferDiskFile(0, c_box, "/opt/upgrade/.fw.tmp"), 1);
    const std::string actions = hostActions();
    // The command must name the package by its final name, not .fw.tmp, so the file has been put
    // in place before the copy. A search is used because the log may hold other actions.
    EXPECT_NE(actions.find("scp -i " + m_root.path("/.ssh/plzavd_rsa_host_key") + " "
                  + m_root.path("/opt/upgrade/plz-avb.tar.gz")
                  + " root@127.0.0.1:/mnt/qel/upgrade/.upgrade.d/plz-avb.tar.gz"),
        std::string::npos)
        << actions;
    EXPECT_TRUE(rebooted(c_waitMs));
    EXPECT_FALSE(m_root.exists("/opt/upgrade/plz-avb.tar.gz"));
    EXPECT_FALSE(m_root.exists("/opt/upgrade/.fw.tmp"));
}

TEST_F(IMXFirmwareBox, ImageHeldInMemoryGoesTheSameWay)
{
    const uint8_t image[] = { 1, 2, 3 };
    // No file path is given here, yet the package must pass through the same final name, be copied
    // and then be removed.
    EXPECT_EQ(m_installer.PostProcessFirmwareTransferInMemory(0, c_box, image, sizeof image), 1);
    EXPECT_NE(hostActions().find("plz-avb.tar.gz root@127.0.0.1:"), std::string::npos);
    EXPECT_TRUE(rebooted(c_waitMs));
    EXPECT_FALSE(m_root.exists("/opt/upgrade/plz-avb.tar.gz"));
}

TEST_F(IMXFirmwareBox, HostNameThatIsNotOneFailsAndRemovesThePackage)
{
    // The master sets the box's host; a shell word in it must not reach scp.
    m_card->setServer("box;reboot");
    // The result is 0 for failure, where a finished install gives 1. The package is removed
    // although no copy was attempted.
    EXPECT_EQ(m_installer.PostProcessFirmwareTransferDiskFile(0, c_box, "/opt/upgrade/.fw.tmp"), 0);
    EXPECT_EQ(hostActions().find("scp"), std::string::npos);
    EXPECT_FALSE(m_root.exists("/opt/upgrade/plz-avb.tar.gz"));
    const auto requests = m_box->requests();
    EXPECT_EQ(std::find(requests.begin(), requests.end(), "reboot"), requests.end());
}

TEST_F(IMXFirmwareBox, RefusedWhenTheBoxIsSwitchedOffMeanwhile)
{
    // SetUp left the box enabled, so this shows that the install step checks the setting itself
    // and does not rely on an earlier IsValidParentObjectID().
    LocalInfo::getInstance()->setBreakoutBoxEnable(0);
    EXPECT_EQ(m_installer.PostProcessFirmwareTransferDiskFile(0, c_box, "/opt/upgrade/.fw.tmp"), 0);
    EXPECT_EQ(hostActions().find("scp"), std::string::npos);
    EXPECT_FALSE(m_root.exists("/opt/upgrade/plz-avb.tar.gz"));
}

struct CommandRow {
    const char* name;
    const char* host;
    bool usable;
};

class IMXFirmwareBoxCommand : public ::testing::TestWithParam<CommandRow> { };

TEST_P(IMXFirmwareBoxCommand, OnlyHostNamesMakeACommand)
{
    // An empty command is how boxCopyCommand() refuses a host.
    EXPECT_EQ(!IMXFirmwareTransfer::boxCopyCommand(GetParam().host).empty(), GetParam().usable);
}

// The refused rows would each change the command's meaning: a leading dash reads as an option, a
// semicolon or space splits the words, and an @ brings a user although the command already
// supplies root.
INSTANTIATE_TEST_SUITE_P(Hosts, IMXFirmwareBoxCommand,
    ::testing::Values(CommandRow { "Address", "169.254.11.12", true }, CommandRow { "Name", "avb-box.local", true },
        CommandRow { "Empty", "", false }, CommandRow { "Option", "-oProxyCommand=x", false },
        CommandRow { "Semicolon", "box;reboot", false }, CommandRow { "Space", "box x", false },
        CommandRow { "User", "me@box", false }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
