// The annotation layer over another button (a virtual-PC button's) with a
// loopback host: drawing is off unless the project turns it on; with it on,
// the focus of the button opens the link, which sends the settings for the
// button's size, touches become strokes, and the palette's drawing switch
// hands the touches back to the button (its surface is told).
#include "annotation/DesktopAnnotation.h"
#include "annotation/Annotation.h"
#include "annotation/AnnotationView.h"
#include "base/TimerManager.h"
#include "event/CommandData.h"
#include "event/MouseEvent.h"
#include "support/AnnotationHost.h"
#include "support/Eventually.h"
#include "support/ServiceSlot.h"
#include "ui/widgets/Button.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

class RecordingSurface : public AnnotationLayer::Surface {
public:
    bool surfaceUsable() const override { return usable; }
    bool surfaceShown() const override { return usable && shown; }
    void takeSurfaceFocus() override { ++focusTaken; }
    void annotationModeChanged() override { ++modeChanges; }

    bool usable = true;
    bool shown = true;
    int focusTaken = 0;
    int modeChanges = 0;
};

// The colours shown, 0 for the default.
class RecordingPicker : public AnnotationColorPicker {
public:
    explicit RecordingPicker(std::vector<GfRgb>& shown)
        : m_shown(shown)
    {
    }
    void setColor(GfRgb colour) override { m_shown.push_back(colour); }
    void setDefaultColor() override { m_shown.push_back(0); }

private:
    std::vector<GfRgb>& m_shown;
};

class DesktopAnnotationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (auto [token, text] : std::initializer_list<std::pair<int, const char*>> {
                 { Model::Left, "100" }, { Model::Top, "50" }, { Model::Width, "640" }, { Model::Height, "480" } })
            button.setParameterNoScale(token, text, nullptr);
        layer.setParameter(Annotation::HostToken, "127.0.0.1");
        layer.setParameter(Annotation::PortToken, std::to_string(host.port()).c_str());
    }
    void TearDown() override { layer.attach(nullptr); }

    // Ticks the link's timer until it is connected (the test's deadline).
    bool connected()
    {
        AnnotationView* view = layer.view();
        // Each look fires the connection's retry timer.
        return eventually(
            [&] {
                if (view->connection().isConnected())
                    return true;
                view->connection().timerDone(AnnotationConnection::c_timerId);
                return false;
            },
            std::chrono::seconds(20), std::chrono::milliseconds(10));
    }
    void touch(Event::EventType type, int x, int y)
    {
        MouseEvent event(type, EventPoint { x, y, 0 }, type == Event::TouchRelease ? 0 : 1);
        layer.dispatchToControllers(&event);
    }

    TimerManager timers; // never started: the test ticks the timers itself
    Host host;
    Button button { nullptr };
    RecordingSurface surface;
    // The layer's own: the application's registry holds no setup pages.
    ServiceSlot<SetupInterface> setup;
    DesktopAnnotation layer { button, setup.ref(), timers };
};

TEST_F(DesktopAnnotationTest, DrawingIsOffUnlessTheProjectTurnsItOn)
{
    EXPECT_FALSE(layer.setParameter(Model::Width, "10"));
    layer.attach(&surface);
    EXPECT_FALSE(layer.annotationMode());
    layer.setFocus(true);
    EXPECT_FALSE(layer.view()->isLinkActive());
    EXPECT_EQ(layer.view()->annotationController(), nullptr);
}

TEST_F(DesktopAnnotationTest, TheFocusOpensTheLinkAndTouchesDrawUntilThePaletteSwitchesDrawingOff)
{
    layer.setParameter(Annotation::EnableToken, "1");
    layer.attach(&surface);
    layer.updateGeometry(GfRect { 0, 0, 639, 479 });
    ASSERT_TRUE(layer.annotationMode());
    layer.setFocus(true);
    ASSERT_TRUE(layer.view()->isLinkActive());
    ASSERT_TRUE(host.accept());
    ASSERT_TRUE(connected());
    // The button's size, not the layer's own model's.
    EXPECT_EQ(host.lines(),
        (Strings { "StartAnno-640,480", "SetOpacity-255", "SetPen-0,0,0,255,4,0", "SetFontSize-12", "SetMode-0" }));

    touch(Event::TouchPress, 10, 20);
    touch(Event::TouchMove, 30, 40);
    touch(Event::TouchRelease, 30, 40);
    EXPECT_EQ(host.lines(), (Strings { "Down-10,20", "Move-30,40", "Up-" }));

    // A message of the "^TNB-" family, through the layer.
    CommandData command;
    command.id = 265;
    command.record<CmdAnnotationRecord>().value = 9;
    EXPECT_TRUE(layer.executeCommand(command));
    EXPECT_EQ(host.lines(), (Strings { "SetPen-0,0,0,255,9,0" }));
    command.id = 76; // the desktop's host: not the layer's
    EXPECT_FALSE(layer.executeCommand(command));

    const int changes = surface.modeChanges;
    layer.annotationInput(360, true);
    EXPECT_FALSE(layer.annotationMode());
    EXPECT_GT(surface.modeChanges, changes);
    touch(Event::TouchPress, 10, 20);
    layer.keyInput(30, 'a', true);
    EXPECT_TRUE(host.lines().empty()) << "drawing off: the touches and keys are the desktop's";

    layer.setFocus(false);
    EXPECT_FALSE(layer.view()->isLinkActive());
}

TEST_F(DesktopAnnotationTest, TheButtonComingOnScreenOrLeavingItResetsThePicker)
{
    std::vector<GfRgb> shown;
    layer.setColorPickerMaker([&shown] { return std::make_unique<RecordingPicker>(shown); });
    layer.attach(&surface);
    layer.setOnScreen(true);
    layer.setOnScreen(false);
    EXPECT_EQ(shown, (std::vector<GfRgb> { 0, 0 }));
}

TEST_F(DesktopAnnotationTest, AHiddenButtonOpensNoLinkAndAHostTypedForItTakesTheFocus)
{
    layer.setParameter(Annotation::EnableToken, "1");
    layer.attach(&surface);
    surface.usable = false;
    layer.setFocus(true);
    EXPECT_FALSE(layer.view()->isLinkActive());

    surface.usable = true;
    layer.setHost("127.0.0.1");
    EXPECT_EQ(surface.focusTaken, 1);
    layer.attach(nullptr);
    EXPECT_EQ(layer.view(), nullptr);
}

} // namespace
