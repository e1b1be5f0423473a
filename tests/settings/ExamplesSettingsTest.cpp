// The settings files of the examples as the program finds them: laid out by
// tools/demo-root, read from the file loader's paths by the real readers.
// Every element must be one the record knows, and the values must be those
// the demo's start depends on (the screen the platform compares with its
// board, no telnet server on the host, no safe mode, no first-run wizard).
#include "SettingsTestSupport.h"

#include "settings/Passcode.h"
#include "settings/SettingsFile.h"
#include "settings/XmlLocalParser.h"
#include "settings/XmlPasscodeParser.h"
#include "support/ExamplesRoot.h"
#include "support/LineCollector.h" // tests/base

namespace {

class ExamplesSettings : public SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        const std::string problem = installExamples(sysroot);
        ASSERT_TRUE(problem.empty()) << problem;
    }
};

TEST_F(ExamplesSettings, LocalSettingsAreAllKnownAndFitTheDemo)
{
    // The record reports elements it does not know at warning level.
    Logger::Instance()->Enable("setup");
    LineCollector lines;
    XmlLocalParser parser(settings.get());
    ASSERT_TRUE(SettingsFile::load(XmlDataPaths::getInstance()->getLocalFile(), parser));
    EXPECT_EQ(lines.with("Unknown parameter"), std::vector<std::string>());
    EXPECT_EQ(lines.with("invalid"), std::vector<std::string>());
    kvLogSetLevel(Logger::Instance()->categoryLogger(LogCat::Setup), 2);
    EXPECT_FALSE(settings->isDirty()) << "nothing had to be mended on reading";

    EXPECT_EQ(settings->get(&LocalRecord::screenWidth), 800);
    EXPECT_EQ(settings->get(&LocalRecord::screenHeight), 480);
    EXPECT_EQ(settings->get(&LocalRecord::screenRefresh), 60);
    EXPECT_EQ(settings->get(&LocalRecord::telnetActive), 0);
    EXPECT_EQ(settings->get(&LocalRecord::safeMode), 0);
    EXPECT_EQ(settings->get(&LocalRecord::firstRun), 0u);
    EXPECT_EQ(settings->get(&LocalRecord::webPort), 5900);
    EXPECT_EQ(settings->get(&LocalRecord::deviceNumber), 10001);
    // The setup passcode of the settings is the product's factory one.
    const GfString factory = host.factorySetupPasscode();
    EXPECT_EQ(factory.size(), 4u);
    for (int slot = 0; slot < 5; ++slot)
        EXPECT_EQ(settings->getPagePass(slot), factory) << slot;
}

TEST_F(ExamplesSettings, PasscodesLeaveTheCradleOpen)
{
    Passcode store;
    XmlPasscodeParser parser(&store);
    ASSERT_TRUE(SettingsFile::load(XmlDataPaths::getInstance()->getPasscodeFile(), parser));
    EXPECT_FALSE(store.isEnabled());
    EXPECT_TRUE(store.isReporting());
    ASSERT_EQ(store.getCount(), 1);
    GfString user;
    ASSERT_TRUE(store.getUser(0, user));
    EXPECT_EQ(user, GfString("demo"));
}

} // namespace
