// The hot-plug watcher on the test's system root: files the hot-plug scripts
// would create in "/var/run" and "/opt/upgrade/" drive a recording stand-in
// of the setup pages, the picture viewer and the sound manager.
#include "input/HotPlugActions.h"
#include "input/IMXINotifyInputDevice.h"
#include "support/CategoryLogLines.h"
#include "support/TempSysRoot.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

class RecordingActions : public HotPlugActions {
public:
    void userPageDownloadReady(const std::string& name) override { calls.push_back("download " + name); }
    void userPageMediaRemoved() override { calls.push_back("removed"); }
    void userKitFileReady(const std::string& line) override { calls.push_back("kit " + line); }
    void refreshAudioDevices() override { calls.push_back("refresh"); }
    bool pictureViewRunning() override { return viewerRunning; }
    void stopPictureView() override
    {
        calls.push_back("stop viewer");
        viewerRunning = false;
    }
    void startPictureView(int mode) override { calls.push_back("start viewer " + std::to_string(mode)); }
    bool picturePreviewEnabled() override { return preview; }
    bool usbHeadsetPresent() override { return headset; }
    bool addUsbHeadset() override
    {
        calls.push_back("add headset");
        headset = accept;
        return accept;
    }
    void removeUsbHeadset() override
    {
        calls.push_back("remove headset");
        headset = false;
    }

    std::vector<std::string> calls;
    bool viewerRunning = false;
    bool preview = false;
    bool headset = false;
    bool accept = true;
};

class HotPlug : public SysRootTest {
protected:
    void SetUp() override
    {
        ::mkdir(sysroot.path("/var/run").c_str(), 0755);
        ::mkdir(sysroot.path("/opt/upgrade").c_str(), 0755);
        ASSERT_TRUE(watcher.openDev());
    }
    // What a round of file changes made happen.
    std::vector<std::string> after()
    {
        actions.calls.clear();
        EXPECT_TRUE(watcher.readInput());
        return actions.calls;
    }
    void create(const std::string& path) { sysroot.write(path, ""); }
    void modify(const std::string& path, const std::string& text = "x\n")
    {
        FILE* f = std::fopen(sysroot.path(path).c_str(), "a");
        ASSERT_NE(f, nullptr);
        std::fputs(text.c_str(), f);
        std::fclose(f);
    }
    void remove(const std::string& path) { ASSERT_EQ(std::remove(sysroot.path(path).c_str()), 0); }

    RecordingActions actions;
    IMXINotifyInputDevice watcher { &actions };
};

using Calls = std::vector<std::string>;

TEST_F(HotPlug, ADriveRestartsTheViewerIsScannedAndGoes)
{
    actions.viewerRunning = true;
    actions.preview = true;
    create("/var/run/sda1");
    EXPECT_EQ(after(), (Calls { "stop viewer", "start viewer 1" }));
    modify("/var/run/sda1");
    EXPECT_EQ(after(), (Calls { "download sda1" }));
    actions.viewerRunning = true;
    remove("/var/run/sda1");
    EXPECT_EQ(after(), (Calls { "removed", "stop viewer" }));
}

TEST_F(HotPlug, CardOneBecomesTheHeadsetOnce)
{
    modify("/var/run/card1");
    EXPECT_EQ(after(), (Calls { "add headset", "refresh" }));
    modify("/var/run/card1");
    EXPECT_EQ(after(), Calls {});
    remove("/var/run/card1");
    EXPECT_EQ(after(), (Calls { "remove headset", "refresh" }));
}

TEST_F(HotPlug, ARefusedHeadsetIsNotRemovedLater)
{
    actions.accept = false;
    modify("/var/run/card1");
    EXPECT_EQ(after(), (Calls { "add headset" }));
    remove("/var/run/card1");
    EXPECT_EQ(after(), (Calls { "refresh" }));
}

TEST_F(HotPlug, OtherCardsOnlyRefresh)
{
    modify("/var/run/card2");
    EXPECT_EQ(after(), Calls {});
    remove("/var/run/card2");
    EXPECT_EQ(after(), (Calls { "refresh" }));
    // Not a card name: nothing but a log line.
    CategoryLogLines log("phal");
    modify("/var/run/mycard1x");
    modify("/var/run/foo");
    EXPECT_EQ(after(), Calls {});
    EXPECT_TRUE(log.contains("IMXINotifyInputDevice::readInput modify event name=mycard1x, watcherID=")) << log.text();
    EXPECT_TRUE(log.contains("IMXINotifyInputDevice::readInput Unk modify event (/var/run) name=foo, watcherID="))
        << log.text();
    // Both lines are in: the name was never taken for a card's.
    EXPECT_FALSE(log.contains("addSoundDevice")) << log.text();
}

TEST_F(HotPlug, AUserKitInAnyCaseHandsOnTheKitFilesFirstLine)
{
    sysroot.write("/opt/upgrade/userkitfile.bin", "kit-2.1 build 7\nsecond line\n");
    actions.calls.clear();
    watcher.readInput();
    modify("/opt/upgrade/UserKitFile.BIN", "data\n");
    EXPECT_EQ(after(), (Calls { "kit kit-2.1 build 7" }));
    modify("/opt/upgrade/other.bin");
    EXPECT_EQ(after(), Calls {});
}

TEST(HotPlugOpen, WithoutTheUpgradeFolderTheWatcherDoesNotOpen)
{
    TempSysRoot root;
    ::mkdir(root.path("/var/run").c_str(), 0755);
    ::rmdir(root.path("/opt/upgrade").c_str());
    IMXINotifyInputDevice watcher(nullptr);
    EXPECT_FALSE(watcher.openDev());
    EXPECT_EQ(watcher.getFd(), -1);
}

} // namespace
