// The panel's video commands as the master sends them, through the real
// parser and panel group: "^VCS"/"^VCE" reach the video-call sender only on a
// platform with video calls, "^PIC" drives the picture viewer and its preview
// setting, "^DMM" mutes a stream's audio and video in that order.
#include "PageTestSupport.h"

#include "command/AddressCommandReceiver.h"
#include "command/CommandPanel.h"
#include "command/CommandParser.h"
#include "core/App.h"
#include "core/MediaManagerInterface.h"
#include "core/PictureViewInterface.h"
#include "core/SetupInterface.h"
#include "core/VideocomInterface.h"
#include "event/AddressDispatcher.h"
#include "phal/PHALKeeper.h"
#include "settings/LocalInfo.h"
#include "support/FakePhal.h"
#include "ui/panel/Panel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;

// The flag is read at every question, so a test can take video calls away between two commands.
class VideoCallPhal : public FakePhal {
public:
    bool supportsVideoCom() override { return videoCalls; }
    bool videoCalls = true;
};

// The application owns its services: each fake records into the test's list.
class RecordingVideocom : public VideocomInterface {
public:
    // The list belongs to the fixture and is held by reference, so it can still be read after the
    // App has dropped the fake. It must outlive the fake.
    explicit RecordingVideocom(Calls& into)
        : calls(into)
    {
    }
    bool startSending(const char* host, int port) override
    {
        calls.push_back("send " + std::string(host) + ":" + std::to_string(port));
        return true;
    }
    void stopSending() override { calls.push_back("stop"); }
    Calls& calls;
};

// Keeps a running state besides the record, because the panel's commands depend on it: a viewer
// that runs is stopped before a new start.
class RecordingViewer : public PictureViewInterface {
public:
    explicit RecordingViewer(Calls& into)
        : calls(into)
    {
    }
    int startPictureView(int mode) override
    {
        calls.push_back("start " + std::to_string(mode));
        running = true;
        return 0;
    }
    bool isRunning() override { return running; }
    void stopPictureView() override
    {
        calls.push_back("stop");
        running = false;
    }
    Calls& calls;
    bool running = false;
};

class RefreshSetup : public SetupInterface {
public:
    explicit RefreshSetup(Calls& into)
        : calls(into)
    {
    }
    void showSetupPage() override { }
    // Given the same list as the viewer, so the records show that the refresh comes after the
    // viewer's calls.
    void setupApiRefresh() override { calls.push_back("refresh"); }
    Calls& calls;
};

// Records the stream's address and the flag as 0 or 1 for both kinds of mute in one list, which
// makes their order visible.
class RecordingMedia : public MediaManagerInterface {
public:
    explicit RecordingMedia(Calls& into)
        : calls(into)
    {
    }
    void muteAudio(const GfString& url, bool mute) override
    {
        calls.push_back("audio " + std::string(url.c_str()) + " " + std::to_string(mute));
    }
    void muteVideo(const GfString& url, bool mute) override
    {
        calls.push_back("video " + std::string(url.c_str()) + " " + std::to_string(mute));
    }
    Calls& calls;
};

// Sends command text through a real CommandParser and CommandPanel into the panel, with recording
// services in the App. The lists outlive the services, and TearDown() takes every global pointer
// to this fixture back before its members are destroyed.
class PanelVideoCommandsTest : public pagetest::PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        PagePanelInterface::set(&panel);
        m_previousPhal = PHALKeeper::getInstance()->phal();
        PHALKeeper::getInstance()->setPhal(&phal);
        App* app = App::getInstance();
        panel.setServices(panelServicesOf(*app));
        m_preview = LocalInfo::getInstance()->get(&LocalRecord::picViewPreviewEnable);
        // The App owns the services handed over here. The viewer's pointer is kept as well,
        // because tests set its running state.
        app->setVideocom(new RecordingVideocom(videoCalls));
        viewer = new RecordingViewer(viewerCalls);
        app->setPictureView(viewer);
        app->setSetup(new RefreshSetup(viewerCalls));
        app->setMediaManager(new RecordingMedia(mediaCalls));
        // The parser owns the group, and the group works on the fixture's panel.
        parser.setGroup(CommandParser::PanelGroup, std::make_unique<CommandPanel>(panel));
        panel.views().setCommandParser(&parser);
    }
    void TearDown() override
    {
        // The parser is declared after the panel and is destroyed before it, so the panel must not
        // keep the pointer.
        panel.views().setCommandParser(nullptr);
        App* app = App::getInstance();
        app->setVideocom(nullptr);
        app->setPictureView(nullptr);
        app->setSetup(nullptr);
        app->setMediaManager(nullptr);
        LocalInfo::getInstance()->setPicViewPreviewEnable(m_preview);
        PHALKeeper::getInstance()->setPhal(m_previousPhal);
        PagePanelInterface::set(nullptr);
        PageTest::TearDown();
    }
    // The parser takes the length separately as 16 bits, so a text sent this way must stay below
    // 65536 characters.
    void send(const std::string& text) { parser.Command(1, text.c_str(), static_cast<uint16_t>(text.size())); }

    Panel panel { timers };
    VideoCallPhal phal;
    Calls videoCalls;
    Calls viewerCalls;
    Calls mediaCalls;
    RecordingViewer* viewer = nullptr;
    AddressCommandReceiver addresses { AddressDispatcher::getInstance() };
    CommandParser parser { &addresses, false };

private:
    PHAL* m_previousPhal = nullptr;
    uint16_t m_preview = 0;
};

TEST_F(PanelVideoCommandsTest, VideoCallStartsAndStopsOnlyWithVideoCalls)
{
    send("^VCS-192.168.1.20,5004");
    send("^VCE");
    EXPECT_EQ(videoCalls, (Calls { "send 192.168.1.20:5004", "stop" }));
    phal.videoCalls = false;
    send("^VCS-192.168.1.20,5004");
    send("^VCE");
    // The size is still 2, so neither the start nor the stop got through once the platform had no
    // video calls.
    EXPECT_EQ(videoCalls.size(), 2u);
}

TEST_F(PanelVideoCommandsTest, VideoCallWithoutSenderDoesNothing)
{
    // The platform still supports video calls here; the service alone is absent, and the commands
    // must cope with the null pointer.
    App::getInstance()->setVideocom(nullptr);
    send("^VCS-10.0.0.1,9000");
    send("^VCE");
    EXPECT_TRUE(videoCalls.empty());
}

struct PictureRow {
    const char* name;
    const char* command;
    // Whether the viewer runs before the command is sent.
    bool running;
    Calls calls;
    // The preview setting expected afterwards, where 7 means that the command left it alone.
    uint16_t preview;
};

class PictureCommands : public PanelVideoCommandsTest, public ::testing::WithParamInterface<PictureRow> { };

TEST_P(PictureCommands, DriveTheViewerThenRefreshTheSetupPages)
{
    // None of the commands writes 7, so a row that expects it proves the setting untouched, which
    // 0 or 1 could not.
    LocalInfo::getInstance()->setPicViewPreviewEnable(7);
    viewer->running = GetParam().running;
    send(GetParam().command);
    EXPECT_EQ(viewerCalls, GetParam().calls);
    EXPECT_EQ(LocalInfo::getInstance()->get(&LocalRecord::picViewPreviewEnable), GetParam().preview);
}

// A missing number counts as 1. Commands 1 and 4 stop a running viewer before starting in mode 1
// or 0, while 2 and 3 set the preview to 1 or 0 and don't stop a viewer that runs. The refresh
// comes last in every row, even for the unknown 9.
INSTANTIATE_TEST_SUITE_P(Rows, PictureCommands,
    ::testing::Values(PictureRow { "StopWhileRunning", "^PIC-0", true, { "stop", "refresh" }, 7 },
        PictureRow { "StopWhileIdle", "^PIC-0", false, { "refresh" }, 7 },
        PictureRow { "NoNumberStartsTheConsoleShow", "^PIC", false, { "start 1", "refresh" }, 7 },
        PictureRow { "RestartTheConsoleShow", "^PIC-1", true, { "stop", "start 1", "refresh" }, 7 },
        PictureRow { "PreviewOn", "^PIC-2", false, { "refresh" }, 1 },
        PictureRow { "PreviewOff", "^PIC-3", true, { "refresh" }, 0 },
        PictureRow { "RestartTheOtherShow", "^PIC-4", true, { "stop", "start 0", "refresh" }, 7 },
        PictureRow { "UnknownOnlyRefreshes", "^PIC-9", true, { "refresh" }, 7 }),
    [](const ::testing::TestParamInfo<PictureRow>& info) { return info.param.name; });

TEST_F(PanelVideoCommandsTest, PictureCommandsWithoutViewerChangeNothing)
{
    App::getInstance()->setPictureView(nullptr);
    LocalInfo::getInstance()->setPicViewPreviewEnable(0);
    send("^PIC-2");
    // Without a viewer the command ends early: the refresh is left out too, and the preview stays
    // 0 where "^PIC-2" would have made it 1.
    EXPECT_TRUE(viewerCalls.empty());
    EXPECT_EQ(LocalInfo::getInstance()->get(&LocalRecord::picViewPreviewEnable), 0);
}

TEST_F(PanelVideoCommandsTest, MediaMuteTakesAudioFirstThenVideoThenTheUrl)
{
    send("^DMM-1,0,udp://239.1.1.1:5000");
    // The first number is for audio and the second for video, and a number other than 0 mutes, so
    // 2 is recorded as 1. The address is everything after the second comma, which keeps the comma
    // in "a=1,b=2".
    send("^DMM-0,2,rtsp://cam/live?a=1,b=2");
    EXPECT_EQ(mediaCalls,
        (Calls { "audio udp://239.1.1.1:5000 1", "video udp://239.1.1.1:5000 0", "audio rtsp://cam/live?a=1,b=2 0",
            "video rtsp://cam/live?a=1,b=2 1" }));
}

TEST_F(PanelVideoCommandsTest, MediaMuteWithoutMediaManagerDoesNothing)
{
    // Both numbers ask for a mute, so an empty list can't come from the numbers but from the
    // absent service.
    App::getInstance()->setMediaManager(nullptr);
    send("^DMM-1,1,udp://239.1.1.1:5000");
    EXPECT_TRUE(mediaCalls.empty());
}

} // namespace
