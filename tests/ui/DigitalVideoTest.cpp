// The digital video window: its controllers follow the element's channel and
// outputs, command 80 changes the source and starts the page's media fills
// again, and it paints only the code overlay and, while a stream plays in
// it, the key colour the video plane shows through.
#include "ViewTestSupport.h"

#include "event/CommandData.h"
#include "graphics/GfBuffer.h"
#include "graphics/GfPainter.h"
#include "ui/views/DigitalVideoView.h"
#include "ui/widgets/DigitalVideo.h"
#include "ui/widgets/ModelPanelInterface.h"
#include "ui/widgets/State.h"

#include <cstring>

using namespace viewtest;

namespace {

// A call with force false leaves the count as it is, so the expected 1 and 2 stand for restarts
// and not for ordinary updates.
class FillsPanel : public ModelPanelInterface {
public:
    void updateMediaFills(bool force) override { forced += force ? 1 : 0; }
    int forced = 0;
};

// The labels the view asks for: "corner port,code".
class LabelPainter : public GfPainter {
public:
    using GfPainter::GfPainter;
    // Nothing is painted here, so labels can be checked as text and leave the pixels untouched.
    void drawCornerLabel(const GfRect& rect, int corner, int first, int second, int third) override
    {
        labels.push_back(std::to_string(corner) + " " + std::to_string(first) + "," + std::to_string(second));
        rects.push_back(rect);
        (void)third;
    }
    std::vector<std::string> labels;
    std::vector<GfRect> rects;
};

class DigitalVideos : public ViewTest {
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        ModelPanelInterface::set(&fills);
        m_functionShow = settings()->get(&LocalRecord::functionShow);
    }
    void TearDown() override
    {
        settings()->setFunctionShow(m_functionShow);
        // The panel interface holds a pointer to the fills member, so it is cleared before that
        // member is destroyed with the fixture.
        ModelPanelInterface::set(nullptr);
        ViewTest::TearDown();
    }
    // Gives a window at 10,10 of 40 by 30. The test's tokens are applied before the view is
    // created, so the view finds the channel and outputs already set.
    std::unique_ptr<DigitalVideo> shownVideo(std::initializer_list<std::pair<int, const char*>> tokens)
    {
        auto video = std::make_unique<DigitalVideo>(nullptr);
        for (const auto& [token, text] : { std::pair<int, const char*> { Model::Left, "10" }, { Model::Top, "10" },
                 { Model::Width, "40" }, { Model::Height, "30" } })
            video->setParameterNoScale(token, text, nullptr);
        for (const auto& [token, text] : tokens)
            video->setParameterNoScale(token, text, nullptr);
        video->createView(nullptr);
        view(*video)->setOnScreen(true);
        // Drops whatever was sent while the window was set up, so that a test's expected list
        // starts at its first touch.
        traffic.taken();
        return video;
    }
    static DigitalVideoView* view(DigitalVideo& video) { return video.getVideoView(); }
    void touch(DigitalVideo& video)
    {
        MouseEvent press = event(0x40, 20, 20);
        view(video)->handleMouseEvent(&press);
        MouseEvent release = event(0x80, 20, 20);
        view(video)->handleMouseEvent(&release);
    }
    // The buffer's pixels after the view drew on black.
    std::vector<GfRgb> drawn(DigitalVideo& video)
    {
        GfBuffer buffer { 64, 48 };
        buffer.fill(0xFF000000);
        LabelPainter painter { &buffer };
        painter.setClip({ 0, 0, 63, 47 });
        view(video)->draw(painter);
        std::vector<GfRgb> pixels;
        GfRgb* memory = buffer.lockMemBuf();
        // The stride is in bytes and a pixel takes four, hence the division. The copy is packed 64
        // to a row, so a test finds pixel (x, y) at y * 64 + x whatever the buffer's stride.
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
                pixels.push_back(memory[y * buffer.getStride() / 4 + x]);
        buffer.unlockMemBuf();
        // The painter gives its former clip back.
        GfRect clip;
        painter.getClip(clip);
        EXPECT_EQ(clip, (GfRect { 0, 0, 63, 47 }));
        // Each draw overwrites both lists, so after a second draw they show that one's labels and
        // none of the first.
        labels = painter.labels;
        labelRects = painter.rects;
        return pixels;
    }

    FillsPanel fills;
    std::vector<std::string> labels;
    std::vector<GfRect> labelRects;

private:
    uint16_t m_functionShow = 0;
};

TEST_F(DigitalVideos, TouchesPushTheChannelAndSendTheStrings)
{
    auto video = shownVideo(
        { { Model::ChannelCode, "61" }, { Model::StringOutput, "cam" }, { Model::StringOutputPort, "2" } });
    EXPECT_TRUE(view(*video)->hasControllers());
    touch(*video);
    // No channel port is set here, and the channel goes out on port 1. The string goes out once,
    // on the press, after the channel's on.
    EXPECT_EQ(traffic.taken(), (std::vector<std::string> { "ch 1,61=1", "str 2 cam", "ch 1,61=0" }));
}

TEST_F(DigitalVideos, WithoutChannelAndOutputsTouchesGoNowhere)
{
    auto video = shownVideo({});
    EXPECT_FALSE(view(*video)->hasControllers());
    touch(*video);
    EXPECT_TRUE(traffic.taken().empty());
}

TEST_F(DigitalVideos, CommandEightyChangesTheSourceAndRestartsTheMediaFills)
{
    auto video = shownVideo({ { DigitalVideo::c_videoSourceToken, "remote://0" } });
    EXPECT_EQ(video->getVideoSource(), "remote://0");
    CommandData command;
    command.clear();
    command.id = DigitalVideo::c_videoSourceCommand;
    std::strcpy(command.record<CmdTextRecord>().text, "remote://3");
    video->executeCommand(command);
    EXPECT_EQ(video->getVideoSource(), "remote://3");
    // The command alone accounts for this 1: setting the source as a parameter in shownVideo did
    // not force a refresh.
    EXPECT_EQ(fills.forced, 1);
    // An empty text clears the source and still restarts the fills.
    command.clear();
    command.id = DigitalVideo::c_videoSourceCommand;
    video->executeCommand(command);
    EXPECT_EQ(video->getVideoSource(), "");
    EXPECT_EQ(fills.forced, 2);
}

TEST_F(DigitalVideos, WithTheOverlayOffNothingIsPainted)
{
    settings()->setFunctionShow(0);
    // Both codes are set, so it is the setting that keeps the labels away.
    auto video = shownVideo({ { Model::ChannelCode, "61" }, { Model::AddressCode, "9" } });
    const std::vector<GfRgb> pixels = drawn(*video);
    EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [](GfRgb p) { return p == 0xFF000000; }));
    EXPECT_TRUE(labels.empty());
}

TEST_F(DigitalVideos, TheOverlayNamesChannelAndAddressOverTheWindow)
{
    settings()->setFunctionShow(1);
    auto video = shownVideo({ { Model::ChannelCode, "61" }, { Model::ChannelPort, "2" }, { Model::AddressCode, "9" } });
    drawn(*video);
    // The channel label is asked for at corner 0 and the address label at corner 3. No address
    // port is set, and it shows as 1.
    EXPECT_EQ(labels, (std::vector<std::string> { "0 2,61", "3 1,9" }));
    // Right and bottom edges are inclusive: 10 + 40 - 1 = 49 and 10 + 30 - 1 = 39.
    for (const GfRect& rect : labelRects)
        EXPECT_EQ(rect, (GfRect { 10, 10, 49, 39 }));
    // Without codes, no labels.
    auto bare = shownVideo({});
    drawn(*bare);
    EXPECT_TRUE(labels.empty());
}

TEST_F(DigitalVideos, APlayingStreamLeavesTheKeyColourForTheVideoPlane)
{
    settings()->setFunctionShow(0);
    auto video = shownVideo({ { DigitalVideo::c_videoSourceToken, "remote://0" } });
    // What the media manager does when the stream starts in the window.
    video->getCurrentState()->setGraphicFill(1);
    const std::vector<GfRgb> pixels = drawn(*video);
    const GfRgb key = viewPanel.video.getColorGraphic(1);
    // Pixel (20, 20) lies inside the window and (5, 5) outside. The mask leaves out the top byte,
    // so just the colour is compared.
    EXPECT_EQ(pixels[20 * 64 + 20] & 0xFFFFFF, key & 0xFFFFFF);
    EXPECT_EQ(pixels[5 * 64 + 5], 0xFF000000u);
    // The helper starts from a fresh black buffer, so black here means that the view no longer
    // paints the key colour, not that it erases it.
    video->getCurrentState()->setGraphicFill(0);
    const std::vector<GfRgb> stopped = drawn(*video);
    EXPECT_EQ(stopped[20 * 64 + 20], 0xFF000000u);
}

} // namespace
