#include "program/IMXPHALProgramServices.h"

#include "core/App.h"
#include "event/ChannelDispatcher.h"
#include "event/StringCommandDispatcher.h"
#include "imx/IMXSetup.h"
#include "kv/kvSysRoot.h"
#include "settings/LocalInfo.h"
#include "support/TempSysRoot.h"
#include "xml/XmlFileLoader.h"

#include <gtest/gtest.h>

namespace {

class ImxProgramServices : public SysRootTest {
protected:
    void SetUp() override
    {
        m_previousData = XmlFileLoader::getInstance()->getDataDirectory();
        XmlFileLoader::getInstance()->setRootDirectory(GfString(kvSysPath("/opt/qel")));
        sysroot.write("/opt/qel/user/.keep", "");
        settings = std::make_unique<LocalInfo>();
    }
    void TearDown() override
    {
        settings.reset();
        XmlFileLoader::getInstance()->setDataDirectory(m_previousData);
    }

    std::unique_ptr<LocalInfo> settings;
    App app;

private:
    GfString m_previousData;
};

TEST_F(ImxProgramServices, TheScreenAndBrightnessComeFromTheLocalSettings)
{
    IMXPHALProgramServices services(settings.get(), &app);
    settings->setBrightness(42);
    settings->setCameraEnable(1);
    settings->setScreen(800, 480, 60, nullptr);
    EXPECT_EQ(services.getBrightnessSetting(), 42);
    EXPECT_TRUE(services.isCameraEnabled());
    int w = 0, h = 0, r = 0;
    services.getStoredScreen(&w, &h, &r);
    EXPECT_EQ(w * 10000 + h * 10 + r / 10, 8004806);

    services.storeScreen(1024, 600, 60);
    services.getStoredScreen(&w, &h, &r);
    EXPECT_EQ(w * 10000 + h * 10 + r / 10, 10246006);
    EXPECT_TRUE(sysroot.exists("/opt/qel/local.leq")) << "stored for the next start";
    EXPECT_FALSE(settings->isDirty());
}

TEST_F(ImxProgramServices, TheExitEndsTheApplicationsLoop)
{
    IMXPHALProgramServices services(settings.get(), &app);
    EXPECT_FALSE(app.isExiting());
    services.exitApplication("Updating Screen Resolution");
    EXPECT_TRUE(app.isExiting());
}

TEST_F(ImxProgramServices, TheSetupPagesAreHandedToTheApplicationAndServePort0)
{
    settings->setVolume(60);
    {
        IMXPHALProgramServices services(settings.get(), &app);
        EXPECT_FALSE(services.hasSetup());
        services.createSetup();
        ASSERT_TRUE(services.hasSetup());
        EXPECT_EQ(app.getSetup(), static_cast<SetupInterface*>(services.getSetup()));
        // The program's page managers, made by its factory.
        for (SetupPageId id : { SetupPageId::Password, SetupPageId::Power, SetupPageId::Sensor, SetupPageId::Time,
                 SetupPageId::Passcode, SetupPageId::Web, SetupPageId::Sip, SetupPageId::StreamingVideo,
                 SetupPageId::Nfc, SetupPageId::SmartCard })
            EXPECT_NE(services.getSetup()->getSetupPage(id), nullptr) << setupPageName(id);
        EXPECT_EQ(services.getSetup()->getSetupPage(SetupPageId::Video), nullptr);
        EXPECT_NE(app.getSetup()->getPasswordRules(), nullptr);
        // The volume-down key of the setup pages, as a touch sends it.
        ChannelDispatcher::getInstance()->sendChannel(0, 7, 1, nullptr);
        ChannelDispatcher::getInstance()->sendChannel(0, 7, 0, nullptr);
        EXPECT_EQ(settings->get(&LocalRecord::volume), 50);
        services.suspendPeriodicChecks(true);
    }
    EXPECT_EQ(app.getSetup(), nullptr);
    // Gone from the port with it.
    ChannelDispatcher::getInstance()->sendChannel(0, 7, 1, nullptr);
    ChannelDispatcher::getInstance()->sendChannel(0, 7, 0, nullptr);
    EXPECT_EQ(settings->get(&LocalRecord::volume), 50);
}

} // namespace
