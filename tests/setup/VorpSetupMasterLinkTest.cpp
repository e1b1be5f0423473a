// The program's master link opens the network page's master lists through
// the services it was made with, scanning with the manager there is when a
// list opens.
#include "setup/VorpSetupMasterLink.h"
#include "support/TempSysRoot.h"
#include "vorp/MasterScan.h"
#include "vorp/VORPManager.h"
#include "vorp/VorpPanelTestServices.h"
#include "vorp/VorpScanner.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

TEST(VorpSetupMasterLinkScan, AListScansWithTheManagerThereIsWhenItOpens)
{
    TempSysRoot root;
    TestPanelServices services;
    // A port of its own, so the scanner's socket meets no other test's.
    services.localInfo.setMasterPort(uint16_t(20000 + (::getpid() + 2) % 20000));
    VorpSetupMasterLink link(services);
    {
        auto before = link.openMasterScan(nullptr);
        ASSERT_NE(before, nullptr);
        // Twenty rows cleared, then the first says no master answered yet.
        EXPECT_EQ(services.log.starting("panel").size(), 21u) << "the list clears through the link's services";
    }
    services.log.take();
    VORPManager manager(services);
    auto list = link.openMasterScan(nullptr);
    EXPECT_EQ(services.log.starting("panel").size(), 21u);
    ASSERT_NE(manager.getScanner(), nullptr);
    EXPECT_TRUE(manager.getScanner()->hasThread());
    list.reset();
    EXPECT_FALSE(manager.getScanner()->hasThread()) << "the scanner outlived its list";
}

} // namespace
