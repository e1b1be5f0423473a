// The state commands and queries, from CommandData blocks and from command
// texts through the button command group and the address dispatcher.
#include "UiTestSupport.h"

#include "command/AddressCommandReceiver.h"
#include "command/CommandButton.h"
#include "core/App.h"
#include "core/MediaManagerInterface.h"
#include "core/SoundManagerInterface.h"
#include "event/AddressDispatcher.h"
#include "event/CommandData.h"
#include "event/StringCommandDispatcher.h"

#include <cstring>

using namespace uitest;

namespace {

class FakeSound : public SoundManagerInterface {
public:
    int loadSound(const GfString& path) override
    {
        loaded.emplace_back(path);
        return path.find("missing") == GfString::npos ? 7 : 0;
    }
    int getPlayingSoundId() override { return playing; }
    void stopSound() override { ++stops; }

    std::vector<std::string> loaded;
    int playing = 0;
    int stops = 0;
};

class FakeMedia : public MediaManagerInterface {
public:
    bool acceptsAddress(const GfString& address) override { return address.rfind("rtsp://", 0) == 0; }
    void stop(const GfString& address, MediaTarget*) override { stopped.emplace_back(address); }

    std::vector<std::string> stopped;
};

class StateCommands : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        static uint16_t next = 500;
        address = next++;
        button = makeButton(nullptr, 10, 10, 200, 200, 3);
        button->setParameterNoScale(Model::AddressCode, std::to_string(address).c_str(), nullptr);
        button->setParameterNoScale(Model::AddressPort, "2", nullptr);
        button->realize();
        StringCommandDispatcher::getInstance()->registerRouter(&router, 2);
        StringCommandDispatcher::getInstance()->registerRouter(&router, 1);
    }
    void TearDown() override
    {
        StringCommandDispatcher::getInstance()->unregisterRouter(&router, 2);
        StringCommandDispatcher::getInstance()->unregisterRouter(&router, 1);
        App::getInstance()->setSoundManager(nullptr);
        App::getInstance()->setMediaManager(nullptr);
        button.reset();
        UiTest::TearDown();
    }

    CommandData& command(uint32_t id)
    {
        data.clear();
        data.id = id;
        return data;
    }
    void text(uint32_t id, const char* value)
    {
        std::strcpy(command(id).record<CmdTextRecord>().text, value);
        button->executeStateCommand(0, data);
    }
    void word(uint32_t id, uint16_t value, uint16_t second = 0)
    {
        command(id).record<CmdWordsRecord>() = { { value, second, 0, 0 } };
        button->executeStateCommand(0, data);
    }
    void colour(uint32_t id, uint32_t value)
    {
        command(id).record<CmdU32Record>().value = value;
        button->executeStateCommand(0, data);
    }
    CustomEvent query(uint32_t id, int state = 0, uint16_t first = 0)
    {
        command(id).record<CmdWordsRecord>().values[0] = first;
        button->executeStateCommand(state, data);
        std::vector<CustomEvent> events = router.taken();
        EXPECT_EQ(events.size(), 1u);
        return events.empty() ? CustomEvent {} : events.front();
    }
    State& state(int n = 0) { return *button->getState(n); }

    uint16_t address = 0;
    std::unique_ptr<Button> button;
    CommandData data;
    EventRouter router;
};

TEST_F(StateCommands, ColoursBorderFontEffectOpacityAndWrap)
{
    colour(1, 0xFF102030);
    colour(2, 0xFF405060);
    colour(3, 0xFF708090);
    colour(19, 0xFFA0B0C0);
    text(4, "Bevel");
    word(9, 12);
    word(13, 1);
    word(18, 0x0103); // the effect is the first byte
    word(21, 0x0180);
    EXPECT_EQ(state().getBorderColor(), 0xFF102030u);
    EXPECT_EQ(state().getFillColor(), 0xFF405060u);
    EXPECT_EQ(state().getTextColor(), 0xFF708090u);
    EXPECT_EQ(state().getEffectColor(), 0xFFA0B0C0u);
    EXPECT_EQ(state().getBorder().getStyle(), "Bevel");
    EXPECT_EQ(state().getFont(), 12u);
    EXPECT_TRUE(state().getWordWrap());
    EXPECT_EQ(state().getTextEffect(), 3);
    EXPECT_EQ(state().getOpacity(), 0x80);
    EXPECT_EQ(state(1).getFillColor(), 0u);
}

TEST_F(StateCommands, TextsAreSetAndAppendedInBothWidths)
{
    text(8, "Hi");
    text(22, "\xE9!");
    EXPECT_EQ(state().getText(), L"Hi\u00E9!");
    command(23);
    const uint32_t wide[] = { 0x263A, 0x10348, 0 };
    std::memcpy(data.record<CmdWideRecord>().text, wide, sizeof wide);
    button->executeStateCommand(0, data);
    EXPECT_EQ(state().getText(), L"Hi\u00E9!\u263A\U00010348");
    command(14);
    std::memcpy(data.record<CmdWideRecord>().text, wide, sizeof wide);
    button->executeStateCommand(0, data);
    EXPECT_EQ(state().getText(), L"\u263A\U00010348");
}

TEST_F(StateCommands, JustificationsTakeTheirPositionsAsSigned16Bits)
{
    command(10).record<CmdJustifyRecord>() = { 0, 10, static_cast<uint16_t>(-5) };
    button->executeStateCommand(Model::c_allStates, data);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(state(i).getTextJustification(), 0u);
        EXPECT_EQ(state(i).getTextPosition(), (State::Point { 10, -5 }));
    }
    command(11).record<CmdJustifyRecord>() = { 5, 0, 0 };
    button->executeStateCommand(0, data);
    EXPECT_EQ(state().getBitmapJustification(), 0x44u);
    command(12).record<CmdJustifyRecord>() = { 12, 0, 0 };
    button->executeStateCommand(0, data);
    EXPECT_EQ(state().getIconJustification(), 0u);
}

TEST_F(StateCommands, BitmapMaskAndScaleLoadFromTheProject)
{
    text(6, "wide.png");
    EXPECT_NE(state().getLayerKey(State::BitmapLayer), 0);
    EXPECT_EQ(state().getBitmapLoaded(), 1);
    text(25, "mask.png");
    EXPECT_NE(state().getLayerKey(State::MaskLayer), 0);
    word(7, 1);
    EXPECT_TRUE(state().getScaleBitmap());
    EXPECT_EQ(state().getLayerScale(State::BitmapLayer), (std::array<GfFixed, 2> { 128, 128 }));
    text(20, "small.png");
    EXPECT_EQ(state().getBitmapName(), "small.png");
    // A small image is never enlarged.
    EXPECT_EQ(state().getLayerScale(State::BitmapLayer), (std::array<GfFixed, 2> { 256, 256 }));
    EXPECT_EQ(state().getLayerPosition(State::BitmapLayer), (State::Point { 50, 50 }));
}

struct NameRow {
    const char* name;
    uint32_t id;
    const char* file;
};

class UnsafeNames : public StateCommands, public ::testing::WithParamInterface<NameRow> { };

// Names from the master never leave the panel's data directories.
TEST_P(UnsafeNames, AreRefused)
{
    sysroot.write("/opt/qel/secret.png", "not an image");
    text(GetParam().id, GetParam().file);
    EXPECT_EQ(state().getLayerKey(GetParam().id == 25 ? State::MaskLayer : State::BitmapLayer), 0);
}

INSTANTIATE_TEST_SUITE_P(State, UnsafeNames,
    ::testing::Values(NameRow { "bitmapClimbsOut", 6, "../../secret.png" },
        NameRow { "bitmapClimbsOutLater", 20, "sub/../../../secret.png" },
        NameRow { "bitmapAbsoluteOutside", 6, "/opt/qel/secret.png" },
        NameRow { "maskClimbsOut", 25, "..\\..\\secret.png" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StateCommands, AnAbsoluteNameInsideTheProjectIsTaken)
{
    text(6, "/opt/qel/user/project/images/wide.png");
    EXPECT_NE(state().getLayerKey(State::BitmapLayer), 0);
}

TEST_F(StateCommands, SoundsLoadFromTheProjectSoundsOnly)
{
    auto* sound = new FakeSound;
    App::getInstance()->setSoundManager(sound);
    text(15, "click.wav");
    EXPECT_EQ(state().getSound(), 7u);
    ASSERT_EQ(sound->loaded.size(), 1u);
    EXPECT_EQ(sound->loaded[0], "/opt/qel/user/project/sounds/click.wav");
    text(15, "../../../etc/alarm.wav");
    text(15, "/etc/alarm.wav");
    EXPECT_EQ(sound->loaded.size(), 1u);
    // A sound that does not load leaves the state's.
    text(15, "missing.wav");
    EXPECT_EQ(state().getSound(), 7u);
    // An empty name stops the sound when it plays and clears it.
    sound->playing = 7;
    text(15, "");
    EXPECT_EQ(sound->stops, 1);
    EXPECT_EQ(state().getSound(), 0u);
}

TEST_F(StateCommands, VideoInputAndDrawOrderKeepTheirBounds)
{
    word(17, 140);
    EXPECT_EQ(state().getVideoInput(), 140u);
    word(17, 141);
    EXPECT_EQ(state().getVideoInput(), 140u);
    EXPECT_GT(panel.videoDirty.load(), 0);
    auto& list = command(26).record<CmdListRecord>();
    list.count = 5;
    for (uint16_t i = 0; i < 5; ++i)
        list.values[i] = static_cast<uint16_t>(5 - i);
    button->executeStateCommand(0, data);
    EXPECT_EQ(state().getDrawOrder(), (std::array<uint8_t, 5> { 5, 4, 3, 2, 1 }));
    list.count = 4;
    list.values[0] = 1;
    button->executeStateCommand(0, data);
    EXPECT_EQ(state().getDrawOrder(), (std::array<uint8_t, 5> { 5, 4, 3, 2, 1 }));
    // The touch pass-through of ^BOS is set even without a video window.
    word(16, 3, 1);
    EXPECT_TRUE(state().getTouchPassThrough());
}

TEST_F(StateCommands, NumberQueriesAnswerOnTheAddressPort)
{
    word(5, 4);
    word(9, 3);
    word(21, 99);
    // State 1 keeps its defaults.
    const struct {
        uint32_t id;
        uint16_t event;
        int32_t value;
    } rows[] = { { 29, 1003, 0 }, { 30, 1004, 5 }, { 31, 1005, 5 }, { 32, 1006, 5 }, { 33, 1007, 0 }, { 34, 1008, 0 },
        { 36, 1010, 0 }, { 41, 1015, 255 } };
    for (const auto& row : rows) {
        const CustomEvent e = query(row.id, 1);
        EXPECT_EQ(e.id, row.event);
        EXPECT_EQ(e.port, 2);
        EXPECT_EQ(e.address, address);
        EXPECT_EQ(e.value1, 2) << "state counted from 1";
        EXPECT_EQ(e.value2, row.value) << row.id;
        EXPECT_FALSE(e.hasText);
    }
    EXPECT_EQ(query(29, 0).value2, 4);
    EXPECT_EQ(query(33, 0).value2, 3);
    EXPECT_EQ(query(41, 0).value2, 99);
}

TEST_F(StateCommands, TextQueriesAnswerWithTheirTextAndLength)
{
    colour(2, 0xFF80FF40);
    text(4, "");
    const CustomEvent fill = query(38);
    EXPECT_EQ(fill.id, 1012);
    EXPECT_EQ(fill.text, "#80FF40FF");
    EXPECT_EQ(fill.value2, 9);
    const CustomEvent border = query(40);
    EXPECT_EQ(border.id, 1014);
    EXPECT_EQ(border.text, "None");
    text(6, "wide.png");
    EXPECT_EQ(query(28).text, "wide.png");
    EXPECT_EQ(query(35).id, 1009);
    EXPECT_EQ(query(37).id, 1011);
    EXPECT_EQ(query(39).id, 1013);
}

TEST_F(StateCommands, TheTextQueryPagesLongTexts)
{
    std::string long8(1200, 'a');
    long8[1000] = 'b';
    text(8, long8.c_str());
    const CustomEvent first = query(27);
    EXPECT_EQ(first.id, 1001);
    EXPECT_EQ(first.flag, 0);
    EXPECT_EQ(first.text, std::string(1000, 'a'));
    EXPECT_EQ(first.value2, 1200);
    EXPECT_EQ(first.value3, 1);
    const CustomEvent rest = query(27, 0, 1001);
    EXPECT_EQ(rest.text, long8.substr(1000));
    EXPECT_EQ(rest.value3, 1001);
    // ?STX answers on port 1 with its own event.
    const CustomEvent setup = query(43);
    EXPECT_EQ(setup.id, 1016);
    EXPECT_EQ(setup.port, 1);
}

TEST_F(StateCommands, ATextWithAWideCharacterIsAnsweredInHexadecimal)
{
    command(14);
    uint32_t* wide = data.record<CmdWideRecord>().text;
    for (int i = 0; i < 300; ++i)
        wide[i] = i == 0 ? 0x263A : 'A';
    wide[300] = 0;
    button->executeStateCommand(0, data);
    const CustomEvent e = query(27);
    EXPECT_EQ(e.flag, 1);
    EXPECT_EQ(e.value2, 300);
    ASSERT_EQ(e.text.size(), 250u * 4);
    EXPECT_EQ(e.text.substr(0, 12), "263A00410041");
    // Beyond 16 bits: a surrogate pair.
    command(14);
    const uint32_t beyond[] = { 0x263A, 0x1F600, 'A', 0 };
    std::memcpy(data.record<CmdWideRecord>().text, beyond, sizeof beyond);
    button->executeStateCommand(0, data);
    EXPECT_EQ(query(27).text.substr(0, 16), "263AD83DDE000041");
}

TEST_F(StateCommands, TheInternalTextCopyDropsWideCharacters)
{
    command(14);
    const uint32_t wide[] = { 'O', 0x263A, 'k', 0 };
    std::memcpy(data.record<CmdWideRecord>().text, wide, sizeof wide);
    button->executeStateCommand(0, data);
    command(42);
    button->executeStateCommand(0, data);
    EXPECT_STREQ(data.record<CmdTextRecord>().text, "Ok");
}

TEST_F(StateCommands, CopyTakesTheNamedAttributesFromAnotherElementsState)
{
    auto source = makeButton(nullptr, 10, 10, 100, 100, 2);
    source->setParameterNoScale(Model::AddressCode, "777", nullptr);
    source->realize();
    source->getState(1)->setFillColor(0xFF00FF00);
    source->getState(1)->setText(L"copied");
    source->getState(1)->setFont(9);
    auto& copy = command(24).record<CmdCopyRecord>();
    copy.port = 1;
    copy.address = 777;
    copy.state = 1;
    copy.codes[0] = 'C' << 8 | 'F';
    copy.codes[1] = 'T' << 8 | 'X';
    copy.codes[2] = 0;
    button->executeStateCommand(0, data);
    EXPECT_EQ(state().getFillColor(), 0xFF00FF00u);
    EXPECT_EQ(state().getText(), L"copied");
    EXPECT_EQ(state().getFont(), 0u);
    // A source state out of range is refused.
    copy.state = 2;
    copy.codes[0] = 'F' << 8 | 'T';
    button->executeStateCommand(0, data);
    EXPECT_EQ(state().getFont(), 0u);
    copy.state = 1;
    button->executeStateCommand(0, data);
    EXPECT_EQ(state().getFont(), 9u);
}

TEST_F(StateCommands, TheStreamAddressIsCheckedByTheMediaManager)
{
    std::strcpy(command(286).record<CmdMediaSourceRecord>().name, "rtsp://cam/1");
    button->executeStateCommand(0, data);
    EXPECT_EQ(state().getStreamAddress(), "") << "no media manager: nothing";
    auto* media = new FakeMedia;
    App::getInstance()->setMediaManager(media);
    button->executeStateCommand(0, data);
    EXPECT_EQ(state().getStreamAddress(), "rtsp://cam/1");
    std::strcpy(data.record<CmdMediaSourceRecord>().name, "bogus");
    button->executeStateCommand(0, data);
    EXPECT_EQ(state().getStreamAddress(), "");
    EXPECT_EQ(state().getPreviousStreamAddress(), "rtsp://cam/1");
    ASSERT_EQ(media->stopped.size(), 1u);
    command(288);
    button->executeStateCommand(0, data);
}

// The same commands as the master sends them.
TEST_F(StateCommands, CommandTextsReachTheStatesThroughTheDispatcher)
{
    AddressCommandReceiver receiver(AddressDispatcher::getInstance());
    CommandButton group(receiver);
    const auto run = [&](std::string text) {
        return group.parseCommand(2, CommandButton::key(text.c_str()), text.data(), text.size());
    };
    const std::string a = std::to_string(address);
    EXPECT_EQ(run("^BCF-" + a + ",2,#80FF40"), 1);
    EXPECT_EQ(state(1).getFillColor(), 0xFF80FF40u);
    EXPECT_EQ(state(0).getFillColor(), 0u);
    EXPECT_EQ(run("^JST-" + a + ",0,0,10,-5"), 1);
    EXPECT_EQ(state(2).getTextPosition(), (State::Point { 10, -5 }));
    EXPECT_EQ(run("^TXT-" + a + ",1,Hello"), 1);
    EXPECT_EQ(state(0).getText(), L"Hello");
    App::getInstance()->setMediaManager(new FakeMedia);
    EXPECT_EQ(run("^SDM-" + a + ",3,rtsp://cam/2"), 1);
    EXPECT_EQ(state(2).getStreamAddress(), "rtsp://cam/2");
    EXPECT_EQ(run("?BCF-" + a + ",2"), 1);
    const std::vector<CustomEvent> events = router.taken();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].id, 1012);
    EXPECT_EQ(events[0].value1, 2);
    EXPECT_EQ(events[0].text, "#80FF40FF");
}

} // namespace
