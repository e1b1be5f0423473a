/*
 * Tests the page that points a video window at a stream address and shows that address as text. An
 * address arrives by realising the page, by the keyboard or by a direct call, and is checked with
 * the media manager before the two commands go out. The fake manager judges by length and scheme,
 * and the recorded commands show what was accepted. An empty address means stop.
 */
#include "setup/SetupStreamingVideo.h"

#include "SetupPageTest.h"
#include "core/App.h"
#include "core/MediaManagerInterface.h"

namespace {

// The media manager's stream-URL test, as the platform's plays them: at
// least six characters and a known scheme. It plays other addresses too (a
// picture file), which the video window is not pointed at.
class SchemeMedia : public MediaManagerInterface {
public:
    // Accepts everything, so a refusal in these tests can come from isStreamUrl() alone.
    bool acceptsAddress(const GfString&) override { return true; }
    bool isStreamUrl(const GfString& address) override
    {
        const std::string url = address.c_str();
        if (url.size() < 6)
            return false;
        for (const char* scheme : { "udp://", "file://", "http://", "rtp://", "cam://", "local://" })
            if (url.rfind(scheme, 0) == 0)
                return true;
        return false;
    }
};

class StreamingPage : public SetupPageTest {
protected:
    void SetUp() override
    {
        SetupPageTest::SetUp();
        App::getInstance()->setMediaManager(new SchemeMedia);
        // The page gets the App's reference, so a manager removed later is seen as missing by a
        // page already built.
        page = &install(SetupPageId::StreamingVideo,
            std::make_unique<SetupStreamingVideo>(*setup, App::getInstance()->mediaManagerRef(), &settings));
    }
    void TearDown() override
    {
        App::getInstance()->setMediaManager(nullptr);
        SetupPageTest::TearDown();
    }

    SetupStreamingVideo* page = nullptr;
};

TEST_F(StreamingPage, RealizeShowsTheLocalCamera)
{
    page->realize();
    EXPECT_EQ(record.lines(), (Lines { "cmd ^SDM-990,0,cam://local", "cmd ^TXT-991,0,cam://local" }));
}

TEST_F(StreamingPage, StopAndAnEmptyEntryStopTheStream)
{
    page->realize();
    record.clear();
    press(*page, 992);
    // The window is sent the word "stop" while the text field is emptied, so the keyboard below
    // opens with no text.
    EXPECT_EQ(record.lines(), (Lines { "cmd ^SDM-990,0,stop", "cmd ^TXT-991,0," }));
    record.clear();
    press(*page, 991);
    EXPECT_EQ(record.with("keyboard "), (Lines { "__keyboard|Set URL|" }));
    ASSERT_TRUE(host.enter(""));
    EXPECT_EQ(record.with("cmd "), (Lines { "^SDM-990,0,stop", "^TXT-991,0," }));
}

TEST_F(StreamingPage, ARefusedUrlSendsNothingAndKeepsTheOld)
{
    page->realize();
    record.clear();
    EXPECT_EQ(page->setUrl(990, 0, "gopher://x"), -1);
    // Five characters, one short of the minimum; the address before it is long enough but has an
    // unknown scheme.
    EXPECT_EQ(page->setUrl(990, 0, "cam:/"), -1);
    EXPECT_TRUE(record.lines().empty());
    EXPECT_EQ(page->currentUrl(), "cam://local");
}

TEST_F(StreamingPage, ATypedUrlIsDataOnly)
{
    page->realize();
    // With this popup known to the host, the page opens "_keyboard" instead of "__keyboard".
    host.m_popups.insert("_keyboard");
    record.clear();
    press(*page, 991);
    EXPECT_EQ(record.with("keyboard "), (Lines { "_keyboard|Set URL|cam://local" }));
    ASSERT_TRUE(host.enter("http://cam.example/live\r^SHO-990,0\n@PPN-x"));
    const Lines commands = record.with("cmd ");
    // Two commands, window and text: the typed line breaks have become spaces, so what follows
    // them stays part of the address and starts no command.
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0], "^SDM-990,0,http://cam.example/live ^SHO-990,0 @PPN-x");
    for (const std::string& command : commands)
        EXPECT_EQ(command.find_first_of("\r\n"), std::string::npos);
}

TEST_F(StreamingPage, WithoutAMediaManagerOnlyStopWorks)
{
    App::getInstance()->setMediaManager(nullptr);
    page->realize();
    EXPECT_TRUE(record.lines().empty());
    // Stopping needs no check of the address, so it succeeds with 0 without a manager.
    EXPECT_EQ(page->setUrl(990, 0, ""), 0);
    EXPECT_EQ(record.lines(), (Lines { "cmd ^SDM-990,0,stop", "cmd ^TXT-991,0," }));
}

TEST_F(StreamingPage, ReleasesDoNothing)
{
    page->checkChannelInput(0, 991, 0, nullptr);
    page->checkChannelInput(0, 992, 0, nullptr);
    EXPECT_TRUE(record.lines().empty());
}

} // namespace
