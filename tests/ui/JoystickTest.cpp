// Joysticks: two levels on codes n and n + 1, the inversion command, the
// absolute and drag modes on a driven clock, a second finger, a run that is
// never executed twice, and the cursor drawn at the levels' point against a
// reference picture.
#include "BargraphTestSupport.h"

#include "event/CommandData.h"
#include "graphics/GfBuffer.h"
#include "graphics/GfPainter.h"
#include "resources/CursorManager.h"
#include "support/DrawCanvas.h"
#include "support/GoldenImage.h"
#include "ui/controllers/JoystickController.h"
#include "ui/views/JoystickView.h"
#include "ui/widgets/Joystick.h"

#include <cmath>
#include <future>

using namespace viewtest;
using namespace bartest;

namespace {

// Puts a driven clock under the controllers' waits, so a test can tell how often and for how long
// a run has slept. Each test owns its joysticks through the fixture and reads what they sent from
// the traffic record.
class Joysticks : public ViewTest {
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        LevelClock::set(&clock);
    }
    void TearDown() override
    {
        // The joysticks go first, while the clock they may be waiting on is still set. Only then
        // is the clock taken away and the base fixture torn down.
        sticks.clear();
        LevelClock::set(nullptr);
        ViewTest::TearDown();
    }
    // Builds a square joystick on level code 10, applies the extra parameters before it is shown,
    // and empties the traffic record, so that a test sees only what its own actions send. The
    // reference stays valid when more joysticks are added, because the vector holds pointers.
    Joystick& stick(Tokens tokens, int l = 0, int t = 0, int size = 100)
    {
        auto made = makeBar<Joystick>(l, t, size, size, { { Bargraph::LevelCodeToken, "10" } });
        for (const auto& [token, text] : tokens)
            made->setParameterNoScale(token, text, nullptr);
        show(*made);
        sticks.push_back(std::move(made));
        traffic.taken();
        return *sticks.back();
    }
    static JoystickView* viewOf(Joystick& j) { return j.getJoystickView(); }
    static std::shared_ptr<JoystickController> controllerOf(Joystick& j) { return viewOf(j)->getJoystickController(); }
    static void touch(JoystickController& c, uint32_t type, int x, int y, int id = 0)
    {
        MouseEvent e = event(type, x, y, id);
        c.handleMouseEvent(&e);
    }
    // The run works on another thread, so a test waits until at least this many sleeps have been
    // recorded before it looks at the traffic. After a press that is one sleep, after a move that
    // counts as a step two.
    bool resting(std::size_t sleeps)
    {
        return eventually([&] { return clock.sleeps().size() >= sleeps; });
    }

    // Declared before the joysticks, so it outlives them even when they are destroyed with the
    // fixture.
    DrivenClock clock;
    std::vector<std::unique_ptr<Joystick>> sticks;
};

// Only code 10 is configured; 11 follows from it and carries the second axis. In levelValue() any
// code other than the first one sets the second axis, which the unrelated code 99 shows: Y becomes
// 7 and X keeps its 40.
TEST_F(Joysticks, LevelTenRegistersTenAndElevenAndOtherCodesSetY)
{
    Joystick& j = stick({});
    EXPECT_EQ(j.getLevelCode(0), 10);
    EXPECT_EQ(j.getLevelCode(1), 11);
    EXPECT_EQ(j.getDirection(), Bargraph::Horizontal);
    const nVariant x = ubyte(40);
    const nVariant y = ubyte(200);
    LevelDispatcher::getInstance()->setLevelValue(1, 10, &x, true);
    LevelDispatcher::getInstance()->setLevelValue(1, 11, &y, true);
    EXPECT_EQ(j.getLevel().toInt64(), 40);
    EXPECT_EQ(j.getSecondLevel().toInt64(), 200);
    const nVariant other = ubyte(7);
    j.levelValue(1, 99, &other);
    EXPECT_EQ(j.getSecondLevel().toInt64(), 7);
    EXPECT_EQ(j.getLevel().toInt64(), 40);
    // The cursor point follows both, right and bottom being the far ends.
    const nVariant full = ubyte(255);
    j.setLevel(full);
    j.setSecondLevel(full);
    EXPECT_EQ(viewOf(j)->getCursorPosition().x, -1) << "without a cursor image no point is kept";
}

struct InvertRow {
    const char* name;
    uint16_t value;
    bool x;
    bool y;
};

class JoystickInversion : public Joysticks, public ::testing::WithParamInterface<InvertRow> { };

// The command's first word works as two bits, 1 for X and 2 for Y, and sets both axes at once. The
// joystick starts with both inverted, so value 0 shows that the command can clear them, and 7
// leaves them as they were.
TEST_P(JoystickInversion, GivInvertsTheAxesItNames)
{
    Joystick& j = stick({ { Bargraph::InvertToken, "1" }, { Joystick::YInvertToken, "1" } });
    CommandData command;
    command.id = Bargraph::SetInvert;
    command.record<CmdWordsRecord>().values[0] = GetParam().value;
    j.executeCommand(command);
    EXPECT_EQ(j.isInverted(), GetParam().x);
    EXPECT_EQ(j.isYInverted(), GetParam().y);
}

INSTANTIATE_TEST_SUITE_P(Joystick, JoystickInversion,
    ::testing::Values(InvertRow { "Neither", 0, false, false }, InvertRow { "XOnly", 1, true, false },
        InvertRow { "YOnly", 2, false, true }, InvertRow { "Both", 3, true, true },
        InvertRow { "SevenChangesNothing", 7, true, true }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Joysticks, APressSendsBothLevelsAndAOnePixelMoveNothing)
{
    Joystick& j = stick({ { Bargraph::FunctionToken, "active" } });
    auto c = controllerOf(j);
    ASSERT_NE(c, nullptr);
    touch(*c, Event::TouchPress, 50, 25);
    ASSERT_TRUE(resting(1));
    EXPECT_EQ(traffic.taken(), (std::vector<std::string> { "lv 1,10=129", "lv 1,11=64" }));
    touch(*c, Event::TouchMove, 51, 26);
    touch(*c, Event::TouchRelease, 51, 26);
    // The release only asks the run to end. The test waits for it to stop before it reads the
    // sleeps and the last traffic.
    ASSERT_TRUE(eventually([&] { return !c->isRunning(); }));
    EXPECT_EQ(clock.sleeps(), (std::vector<int64_t> { 100 })) << "the move was no step";
    EXPECT_EQ(traffic.taken(), (std::vector<std::string> { "lv 1,10=129", "lv 1,11=64" })) << "the release's last word";
    EXPECT_FALSE(j.isLevelHeld());
}

TEST_F(Joysticks, AMoveOutsideIsClampedIntoTheArea)
{
    Joystick& j = stick({ { Bargraph::FunctionToken, "center" } });
    auto c = controllerOf(j);
    touch(*c, Event::TouchPress, 50, 50);
    ASSERT_TRUE(resting(1));
    // Throws away the levels of the press, so that the next comparison holds those of the move
    // alone.
    traffic.taken();
    touch(*c, Event::TouchMove, 400, -30);
    ASSERT_TRUE(resting(2));
    // The point (400, -30) is pulled to the right and top edges, which are the levels 255 and 0.
    // It is neither ignored nor scaled beyond the range.
    EXPECT_EQ(traffic.taken(), (std::vector<std::string> { "lv 1,10=255", "lv 1,11=0" }));
    touch(*c, Event::TouchRelease, 400, -30);
    ASSERT_TRUE(eventually([&] { return !c->isRunning(); }));
    EXPECT_EQ(traffic.taken(), (std::vector<std::string> { "lv 1,10=127", "lv 1,11=127" })) << "back to the centre";
}

TEST_F(Joysticks, InDragModeThePressAloneSendsBothLevelsUnchangedOnce)
{
    // 65 pixels square: a drag of 8 is an eighth of the area, exactly.
    Joystick& j = stick({ { Bargraph::FunctionToken, "drag" }, { Bargraph::DragIncrementToken, "64" } }, 0, 0, 65);
    // Both levels are set before the touch because a drag counts from the level it finds and not
    // from the place touched.
    j.setLevel(ubyte(100));
    j.setSecondLevel(ubyte(50));
    auto c = controllerOf(j);
    touch(*c, Event::TouchPress, 20, 20);
    ASSERT_TRUE(resting(1));
    EXPECT_EQ(traffic.taken(), (std::vector<std::string> { "lv 1,10=100", "lv 1,11=50" }));
    touch(*c, Event::TouchMove, 28, 12);
    ASSERT_TRUE(resting(2));
    // The 65 pixels span 64 steps, so 8 pixels are an eighth, and an eighth of the increment 64 is
    // 8 levels. Right adds them to X, 100 + 8 = 108; up takes them from Y, 50 - 8 = 42.
    EXPECT_EQ(traffic.taken(), (std::vector<std::string> { "lv 1,10=108", "lv 1,11=42" }));
    touch(*c, Event::TouchRelease, 28, 12);
    ASSERT_TRUE(eventually([&] { return !c->isRunning(); }));
    // In this mode the release sends nothing, neither a repeat of the levels nor a return to the
    // centre.
    EXPECT_TRUE(traffic.taken().empty());
}

// The joystick belongs to the finger that pressed first. Press, move and release of finger 2 must
// leave the owner, the current point and the released flag alone, or lifting the second finger
// would end the first one's run.
TEST_F(Joysticks, ASecondFingerIsIgnoredAndTheRunNeverRunsTwice)
{
    Joystick& j = stick({ { Bargraph::FunctionToken, "active" } });
    auto c = controllerOf(j);
    touch(*c, Event::TouchPress, 10, 10, 1);
    ASSERT_TRUE(resting(1));
    touch(*c, Event::TouchPress, 90, 90, 2);
    touch(*c, Event::TouchMove, 80, 80, 2);
    touch(*c, Event::TouchRelease, 80, 80, 2);
    EXPECT_EQ(j.getTouchOwner(), 1);
    EXPECT_EQ(c->getCurrentPoint().x, 10);
    EXPECT_FALSE(c->isReleased());
    // A second worker on the same controller returns at once instead of
    // following the finger beside the first.
    auto second = std::async(std::launch::async, [&] { c->run(); });
    // The wait has a limit, so a run that did follow the finger is reported as a failure at this
    // line. The first run must still be going afterwards.
    EXPECT_EQ(second.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_TRUE(c->isRunning());
    touch(*c, Event::TouchRelease, 10, 10, 1);
    ASSERT_TRUE(eventually([&] { return !c->isRunning(); }));
    // The owner is -1 when no finger holds the joystick.
    EXPECT_EQ(j.getTouchOwner(), -1);
}

// --- The picture ----------------------------------------------------------------

class JoystickDraw : public Joysticks, protected DrawCanvas {
protected:
    static constexpr int c_width = 230;
    static constexpr int c_height = 120;

    JoystickDraw()
        : DrawCanvas(c_width, c_height)
    {
    }

    void SetUp() override
    {
        // The base fixture goes first because it sets up the system root that the cursor file is
        // written into.
        Joysticks::SetUp();
        clear(0xFF404040);
        // A ring 15 pixels across, coverage in grey.
        const std::string dir = sysroot.path("/opt/qel/user/__system/graphics/cursors/");
        std::filesystem::create_directories(dir);
        std::vector<GfRgb> ring(15 * 15);
        for (int y = 0; y < 15; ++y)
            for (int x = 0; x < 15; ++x) {
                // Distance from the centre pixel (7, 7). Pixels from 4 to 7 away are covered: (3,
                // 7) is exactly 4 away and gets 255, while the centre itself gets 0 and leaves the
                // hole in the ring.
                const double r = std::hypot(x - 7.0, y - 7.0);
                const int c = r <= 7.0 && r >= 4.0 ? 255 : 0;
                // The multiplication copies the coverage into all three colour bytes, so 255
                // becomes white and 0 black, both with full alpha.
                ring[static_cast<size_t>(y * 15 + x)] = 0xFF000000u | (static_cast<GfRgb>(c) * 0x010101u);
            }
        ASSERT_TRUE(golden::writePng(dir + "ring_alpha.png", ring.data(), 15, 15, 15 * 4));
        auto cursor = std::make_unique<CursorEntry>();
        // The joysticks ask for the cursor by this name, so it has to be registered before stick()
        // is called. The manager takes over the entry.
        cursor->m_name = GfString("Ring");
        cursor->m_baseFile = GfString("ring");
        CursorManager::getInstance()->addCursor(std::move(cursor));
    }
};

TEST_F(JoystickDraw, TheCursorSitsWhereTheLevelsPutIt)
{
    // X at three quarters, Y at a quarter; then the same with Y inverted.
    Joystick& plain
        = stick({ { Joystick::CursorNameToken, "Ring" }, { Joystick::CursorColourToken, "#F0C030FF" } }, 8, 8);
    Joystick& inverted = stick({ { Joystick::CursorNameToken, "Ring" }, { Joystick::CursorColourToken, "#40E0A0FF" },
                                   { Joystick::YInvertToken, "1" } },
        120, 8);
    for (Joystick* j : { &plain, &inverted }) {
        j->setLevel(ubyte(191));
        j->setSecondLevel(ubyte(64));
    }
    EXPECT_EQ(viewOf(plain)->getCursorRect().width(), 15);
    EXPECT_EQ(viewOf(plain)->getClientRect(), (GfRect { 7, 7, 91, 91 }));
    // The cursor's centre moves within 7 to 91, a span of 84. Level 191 gives 7 + 84 * 191 / 255 =
    // 69.9 and the point is 69; level 64 gives 7 + 21.1, so 28. The margin keeps the 15 pixel ring
    // inside the joystick at the extreme levels.
    EXPECT_EQ(viewOf(plain)->getCursorPosition().x, 69);
    EXPECT_EQ(viewOf(plain)->getCursorPosition().y, 28);
    // Both joysticks are drawn onto one canvas with the same levels, so the picture shows the
    // inverted Y against the plain one.
    for (Joystick* j : { &plain, &inverted })
        viewOf(*j)->draw(painter);
    EXPECT_TRUE(picture("ui/joystick.png"));
}

} // namespace
