// The calibration on the setup pages as the examples ship them, read by the
// file loader into a panel: the targets are found by their channels, the
// page comes up and goes again, and taps at the targets store the record.
#include "InstalledCalibrationHost.h"
#include "WrittenTouchHandler.h"
#include "core/App.h"
#include "event/ChannelDispatcher.h"
#include "input/CalibratedTouchHandler.h"
#include "loader/XmlFileLoader.h"
#include "phal/NvData.h"
#include "resources/PageFileList.h"
#include "settings/LocalInfo.h"
#include "support/ExamplesRoot.h"
#include "support/MemoryNvStore.h"
#include "ui/panel/Page.h"
#include "ui/panel/PagePanelInterface.h"
#include "ui/panel/Panel.h"
#include "ui/panel/PanelCalibrationHost.h"
#include "xml/XmlDataPaths.h"

#include <gtest/gtest.h>

namespace {

class CalibrationPages : public SysRootTest {
protected:
    void SetUp() override
    {
        const std::string problem = installExamples(sysroot);
        ASSERT_TRUE(problem.empty()) << problem;
        App::m_pInstance = &app;
        settings.setScreen(800, 480, 60, "800x480");
        loader()->setSettings(&settings);
        paths()->setRootDirectory(GfString(sysroot.path("/opt/qel").c_str()));
        paths()->clearSupportFileNames();
        PageFileList::getInstance()->clear();
        loader()->setTargets(&panel.loadTargets());
        PagePanelInterface::set(&panel);
        handler.setNvData(&nv);
        handler.setGeometrySource([] { return TouchGeometry { 800, 480, 0, 0, 0 }; });
    }
    void TearDown() override
    {
        PagePanelInterface::set(nullptr);
        loader()->setTargets(nullptr);
        loader()->setSettings(LocalInfo::getInstance());
        paths()->clearSupportFileNames();
        PageFileList::getInstance()->clear();
        App::m_pInstance = nullptr;
    }
    static XmlFileLoader* loader() { return XmlFileLoader::getInstance(); }
    static XmlDataPaths* paths() { return XmlDataPaths::getInstance(); }
    std::string current() { return panel.currentPage() ? std::string(panel.currentPage()->getName()) : "-"; }

    App app;
    LocalInfo settings;
    Panel panel;
    PanelCalibrationHost host { panel.pageStore(), panel, panel.power() };
    InstalledCalibrationHost installed { host };
    MemoryNvStore store;
    NvData nv { &store };
    WrittenTouchHandler handler;
};

TEST_F(CalibrationPages, TheShippedPageCalibratesAndGoesBack)
{
    ASSERT_TRUE(loader()->loadSetupPages());
    ASSERT_TRUE(panel.pageStore().isPage(GfString("__lostCalibrationWarning")));
    ASSERT_TRUE(panel.pageStore().isPage(GfString("__calibrateAdjust")));
    GfRect rect;
    ASSERT_EQ(host.findTarget("__calibrate", 81, rect), CalibrationHost::Lookup::Found);
    EXPECT_EQ(rect, (GfRect { 76, 56, 123, 103 }));
    EXPECT_EQ(host.findTarget("__calibrate", 999, rect), CalibrationHost::Lookup::NoButton);
    EXPECT_EQ(host.findTarget("__nothing", 81, rect), CalibrationHost::Lookup::NoPage);

    panel.flipToPage(GfString("__setup"), true, false, GfString(), 0, 15, false);
    nv.setNv("cal", "65536 0 0 0 65536 0 65536 0");
    handler.startCalibration();
    EXPECT_EQ(current(), "__calibrate");
    ChannelDispatcher* channels = ChannelDispatcher::getInstance();
    EXPECT_EQ(channels->getChannelState(0, 81), 1);
    handler.tap(500, 3600);
    EXPECT_EQ(channels->getChannelState(0, 81), 0);
    EXPECT_EQ(channels->getChannelState(0, 82), 1);
    handler.tap(3500, 600);
    handler.tap(2000, 2000);
    char record[81] = {};
    ASSERT_GT(nv.getNv("cal", record, 80), 0);
    EXPECT_STREQ(record, "13107 0 100 0 -6990 30406880 65536 0");
    EXPECT_EQ(channels->getChannelState(0, 82), 0);
    EXPECT_EQ(current(), "__setup");
}

} // namespace
