// The video-input object: the fill codes' slots and key colours, the box's
// stream address, and the card commands handed to the card manager.
#include "media/IMXPhalVideo.h"
#include "media/CardBase.h"
#include "media/CardManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class RecordingCard : public CardBase {
public:
    explicit RecordingCard(CardManager* manager)
        : CardBase(0, manager)
    {
        setType(4);
    }
    void setVideoRect(int x, int y, int width, int height) override
    {
        calls.push_back("rect " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(width) + " "
            + std::to_string(height));
    }
    void setInput(int input) override { calls.push_back("input " + std::to_string(input)); }
    void queryStatus(const GfString& key, long id) override
    {
        calls.push_back("query " + std::string(key) + " " + std::to_string(id));
    }
    int executeCommand(int id, const char* text) override
    {
        calls.push_back("execute " + std::to_string(id) + " " + text);
        return 0;
    }
    std::vector<std::string> calls;
};

TEST(IMXPhalVideo, FillCodesSelectSlotAndKeyColour)
{
    CardManager manager;
    IMXPhalVideo video(&manager);
    EXPECT_EQ(video.getGraphicFillSlot(101), 0);
    EXPECT_EQ(video.getColorGraphic(101), 0x000001u);
    EXPECT_EQ(video.getGraphicFillSlot(100), 0);
    EXPECT_EQ(video.getGraphicFillSlot(4), 3);
    EXPECT_EQ(video.getColorGraphic(4), 0x010101u);
    EXPECT_EQ(video.getGraphicFillSlot(5), 255);
    EXPECT_EQ(video.getColorGraphic(5), 0u);
    EXPECT_EQ(*video.getStreamUrl(), "udp://169.254.11.12:5700");
    EXPECT_EQ(video.getNumSlots(), 1);
    EXPECT_EQ(video.getSlotInput(1), 8);
    EXPECT_STREQ(video.chipDump(1, 2, 3), "");
    EXPECT_STREQ(video.chipWrite(1, 2, 3, 4), "");
}

TEST(IMXPhalVideo, CardCommandsReachTheManagersActiveCard)
{
    CardManager manager;
    IMXPhalVideo video(&manager);
    // No card: nothing to reach, and no lock taken for the rectangle.
    video.vrSetRect(0, 1, 2, 3, 4);
    auto card = std::make_unique<RecordingCard>(&manager);
    RecordingCard* recording = card.get();
    manager.setCard(std::move(card));
    video.sendCardCommand(0, "input=rgb", false);
    video.sendCardCommand(0, "querystatus=version,3", true);
    video.sendCardCommand(0, "querystatus=version,3", false);
    video.vrSetRect(2, 10, 20, 300, 200);
    EXPECT_EQ(recording->calls,
        (std::vector<std::string> { "input 4", "query version 3", "execute 19 version", "rect 10 20 300 200" }));
}

} // namespace
