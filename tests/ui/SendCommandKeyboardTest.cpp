// Key strings from the master played as key presses and releases.
#include "PageTestSupport.h"
#include "command/AddressCommandReceiver.h"
#include "command/CommandPanel.h"
#include "command/CommandParser.h"
#include "core/App.h"
#include "event/AddressDispatcher.h"
#include "event/KeyboardEvent.h"
#include "ui/controllers/SendCommandKeyboardHandler.h"
#include "ui/panel/Panel.h"

#include <linux/input-event-codes.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

struct Stroke {
    bool down;
    uint32_t code;
    bool operator==(const Stroke&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Stroke& s)
{
    return out << (s.down ? "down " : "up ") << s.code;
}

class PlayedKeys : public SendCommandKeyboardHandler {
public:
    using SendCommandKeyboardHandler::SendCommandKeyboardHandler;
    void postEvent(Event* event) override
    {
        auto* key = static_cast<KeyboardEvent*>(event);
        strokes.push_back({ key->getType() == Event::KeyDown, key->getKeyCode() });
        last = { key->getCharacter(), key->getModifiers() };
        delete event;
    }
    std::vector<Stroke> play(const std::string& keys)
    {
        strokes.clear();
        setKeyString(keys);
        EXPECT_TRUE(processData());
        return strokes;
    }

    std::vector<Stroke> strokes;
    std::pair<uint8_t, uint8_t> last {};
};

struct KeyStringRow {
    const char* name;
    std::string keys;
    std::vector<Stroke> strokes;
};

class KeyStrings : public ::testing::TestWithParam<KeyStringRow> { };

TEST_P(KeyStrings, BecomeTheExactStrokes)
{
    PlayedKeys keyboard;
    EXPECT_EQ(keyboard.play(GetParam().keys), GetParam().strokes);
}

std::string bytes(std::initializer_list<int> values)
{
    std::string out;
    for (int v : values)
        out.push_back(static_cast<char>(v));
    return out;
}

constexpr bool D = true, U = false;

INSTANTIATE_TEST_SUITE_P(Ui, KeyStrings,
    ::testing::Values(KeyStringRow { "PlainLetters", "ab", { { D, KEY_A }, { U, KEY_A }, { D, KEY_B }, { U, KEY_B } } },
        KeyStringRow {
            "ShiftWrapsUpperCase", bytes({ 130, 'a', 194 }), { { D, 42 }, { D, KEY_A }, { U, KEY_A }, { U, 42 } } },
        KeyStringRow { "UpperCaseAloneTypesTheKey", "A", { { D, KEY_A }, { U, KEY_A } } },
        KeyStringRow { "CtrlAndAlt", bytes({ 128, 129, 'x', 193, 192 }),
            { { D, 29 }, { D, 56 }, { D, KEY_X }, { U, KEY_X }, { U, 56 }, { U, 29 } } },
        KeyStringRow { "PanelCodesBeforeCharacters", bytes({ 8, 13 }),
            { { D, KEY_BACKSPACE }, { U, KEY_BACKSPACE }, { D, KEY_KPENTER }, { U, KEY_KPENTER } } },
        KeyStringRow { "ZeroEndsTheString", bytes({ 'a', 0, 'b' }), { { D, KEY_A }, { U, KEY_A } } },
        KeyStringRow { "ByteWithoutKeySkipped", bytes({ 1, 'a' }), { { D, KEY_A }, { U, KEY_A } } },
        KeyStringRow { "UnknownHighByteSkipped", bytes({ 131 + 60, 'a' }), { { D, KEY_A }, { U, KEY_A } } },
        KeyStringRow { "Empty", "", {} }),
    [](const auto& info) { return info.param.name; });

TEST(SendCommandKeyboard, ShiftedLetterCarriesShiftAndCapital)
{
    PlayedKeys keyboard;
    keyboard.play(bytes({ 130, 'a' }));
    EXPECT_EQ(keyboard.last.first, 'A');
    EXPECT_EQ(keyboard.last.second, KeyboardHandler::LeftShift);
}

TEST(SendCommandKeyboard, ModifierLeftDownHoldsForTheNextString)
{
    PlayedKeys keyboard;
    keyboard.play(bytes({ 130 }));
    keyboard.play("a");
    EXPECT_EQ(keyboard.last.second, KeyboardHandler::LeftShift);
    keyboard.play(bytes({ 194, 'a' }));
    EXPECT_EQ(keyboard.last.second, 0);
}

TEST(SendCommandKeyboard, UnterminatedStringStopsAtTheBufferEnd)
{
    PlayedKeys keyboard;
    auto strokes = keyboard.play(std::string(1200, 'q'));
    EXPECT_EQ(strokes.size(), 2u * SendCommandKeyboardHandler::c_panelBufferSize);
}

TEST(SendCommandKeyboard, ShorterStringLeavesNothingOfTheLastOne)
{
    PlayedKeys keyboard;
    keyboard.play("abc");
    EXPECT_EQ(keyboard.play("x"), (std::vector<Stroke> { { D, KEY_X }, { U, KEY_X } }));
}

TEST(SendCommandKeyboard, WithoutBufferPlaysNothing)
{
    PlayedKeys keyboard(0);
    keyboard.setKeyString("a");
    EXPECT_FALSE(keyboard.processData());
    EXPECT_TRUE(keyboard.strokes.empty());
}

} // namespace

namespace {

// The Panel's player, made by init, posts through the application's queue.
class PanelKeyStrings : public pagetest::PageTest {
protected:
    void SetUp() override
    {
        app = std::make_unique<App>();
        m_previousApp = App::m_pInstance;
        App::m_pInstance = app.get();
        PageTest::SetUp();
    }
    void TearDown() override
    {
        PageTest::TearDown();
        while (app->queuedEventCount() > 0)
            delete app->getNextEvent();
        App::m_pInstance = m_previousApp;
        app.reset();
    }

    std::unique_ptr<App> app;
    App* m_previousApp = nullptr;
};

TEST_F(PanelKeyStrings, PlayedAfterInitIntoTheApplicationsQueue)
{
    Panel panel(timers);
    panel.keyboard().playKeyString("a");
    EXPECT_EQ(app->queuedEventCount(), 0);
    panel.init();
    panel.keyboard().playKeyString(bytes({ 130, 'a', 194 }));
    std::vector<Stroke> queued;
    while (app->queuedEventCount() > 0) {
        std::unique_ptr<Event> event(app->getNextEvent());
        if (auto* key = dynamic_cast<KeyboardEvent*>(event.get()))
            queued.push_back({ key->getType() == Event::KeyDown, key->getKeyCode() });
    }
    EXPECT_EQ(queued, (std::vector<Stroke> { { D, 42 }, { D, KEY_A }, { U, KEY_A }, { U, 42 } }));
}

TEST_F(PanelKeyStrings, TheMastersKeyStringCommandPlaysThroughThePanel)
{
    Panel panel(timers);
    panel.init();
    AddressCommandReceiver receiver(AddressDispatcher::getInstance());
    CommandParser parser(&receiver, false);
    parser.setGroup(CommandParser::PanelGroup, std::make_unique<CommandPanel>(panel));
    const std::string command = "^VKS-ab";
    parser.Command(1, command.data(), static_cast<uint16_t>(command.size()));
    std::vector<Stroke> queued;
    while (app->queuedEventCount() > 0) {
        std::unique_ptr<Event> event(app->getNextEvent());
        if (auto* key = dynamic_cast<KeyboardEvent*>(event.get()))
            queued.push_back({ key->getType() == Event::KeyDown, key->getKeyCode() });
    }
    EXPECT_EQ(queued, (std::vector<Stroke> { { D, KEY_A }, { U, KEY_A }, { D, KEY_B }, { U, KEY_B } }));
}

} // namespace
