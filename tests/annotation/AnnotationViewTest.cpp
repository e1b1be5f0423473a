// An annotation button's model and view with a loopback host: the link opens
// when the view gets the focus, text typed with escapes, the opacity of a
// dragged slider throttled to one line per 250 ms, and the palette that only
// reaches a view whose link is up; the colour picker showing the pen colour.
#include "annotation/AnnotationView.h"
#include "annotation/Annotation.h"
#include "base/TimerManager.h"
#include "core/SetupInterface.h"
#include "event/CommandData.h"
#include "event/MouseEvent.h"
#include "phal/PHALKeeper.h"
#include "phal/PHALVideoRGB.h"
#include "support/AnnotationHost.h"
#include "support/CategoryLogLines.h"
#include "support/Eventually.h"
#include "support/FakePhal.h"
#include "support/ServiceSlot.h"
#include "ui/panel/PagePanelInterface.h"
#include "ui/widgets/State.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace {

// What the view shows on its colour picker, in order; 0 stands for the
// default colour.
struct PickerRecord {
    std::vector<GfRgb> shown;
};

class RecordingPicker : public AnnotationColorPicker {
public:
    explicit RecordingPicker(PickerRecord& record)
        : m_record(record)
    {
    }
    void setColor(GfRgb colour) override { m_record.shown.push_back(colour); }
    void setDefaultColor() override { m_record.shown.push_back(0); }

private:
    PickerRecord& m_record;
};

class AnnotationButton : public ::testing::Test {
protected:
    void SetUp() override
    {
        model = std::make_unique<Annotation>(nullptr, setup.ref(), timers);
        for (auto [token, text] : std::initializer_list<std::pair<int, std::string>> { { Model::Left, "0" },
                 { Model::Top, "0" }, { Model::Width, "320" }, { Model::Height, "240" },
                 { Annotation::HostToken, "127.0.0.1" }, { Annotation::PortToken, std::to_string(host.port()) } })
            model->setParameter(token, text.c_str(), nullptr, 256, 256);
        model->setColorPickerMaker([this] { return std::make_unique<RecordingPicker>(picker); });
        view = static_cast<AnnotationView*>(model->createView(nullptr));
        view->calcRect();
        view->setOnScreen(true);
    }
    void TearDown() override { model.reset(); }
    // Focus, connection, and the settings the link sends first.
    void linkUp()
    {
        view->setFocus(true);
        ASSERT_TRUE(view->isLinkActive());
        ASSERT_TRUE(host.accept());
        // Each look fires the connection's retry timer.
        eventually(
            [&] {
                if (view->connection().isConnected())
                    return true;
                view->connection().timerDone(AnnotationConnection::c_timerId);
                return false;
            },
            c_eventuallyDeadline, std::chrono::milliseconds(10));
        ASSERT_TRUE(view->connection().isConnected());
        EXPECT_EQ(host.lines(),
            (std::vector<std::string> {
                "StartAnno-320,240", "SetOpacity-255", "SetPen-0,0,0,255,4,0", "SetFontSize-12", "SetMode-0" }));
    }

    TimerManager timers; // never started: the test ticks the timers itself
    // The views' own: the application's registry holds no setup pages.
    ServiceSlot<SetupInterface> setup;
    PickerRecord picker;
    Host host;
    std::unique_ptr<Annotation> model;
    AnnotationView* view = nullptr; // the model's
};

TEST_F(AnnotationButton, TypedTextTurnsEscapesIntoKeys)
{
    linkUp();
    view->typeText(GfWideString { 'a', '\\', 'n', 'b', 'x', '\\' });
    EXPECT_EQ(host.lines(),
        (std::vector<std::string> { "SetMode-6", "SendText-0061", "SendText-000D", "SendText-0062", "SendText-0078" }));
}

TEST_F(AnnotationButton, ASliderDraggedFastSendsTheFirstAndTheLastOpacity)
{
    linkUp();
    for (int value : { 10, 20, 30 })
        view->levelInput(101, value);
    EXPECT_EQ(host.lines(), std::vector<std::string> { "SetOpacity-10" });
    view->timerDone(AnnotationView::c_opacityTimerId);
    EXPECT_EQ(host.lines(), std::vector<std::string> { "SetOpacity-30" });
    EXPECT_TRUE(timers.isTimerRunning(view, AnnotationView::c_opacityTimerId));
    view->timerDone(AnnotationView::c_opacityTimerId);
    EXPECT_TRUE(host.lines().empty());
    EXPECT_FALSE(timers.isTimerRunning(view, AnnotationView::c_opacityTimerId));
    view->levelInput(101, 300); // out of range
    EXPECT_TRUE(host.lines().empty());
}

TEST_F(AnnotationButton, CommandsReachTheViewAndPercentsReadBack)
{
    linkUp();
    CommandData command;
    command.id = 267;
    command.record<CmdAnnotationRecord>().value = 50;
    model->executeCommand(command);
    EXPECT_EQ(view->opacity(), 127u);
    {
        CategoryLogLines log("input");
        command.record<CmdAnnotationRecord>().value = 101; // refused, the opacity stays
        model->executeCommand(command);
        EXPECT_EQ(view->opacity(), 127u);
        EXPECT_TRUE(log.contains("(zev.input/ERROR) Opacity(101) out of range ( 0 -100 )\n")) << log.text();
    }

    command.id = 268;
    command.record<CmdAnnotationRecord>().value = 5;
    command.record<CmdAnnotationRecord>().sides = 6;
    model->executeCommand(command);
    command.id = 84; // "^BNC-" 1: everything
    command.record<CmdWordsRecord>().values[0] = 1;
    model->executeCommand(command);
    EXPECT_EQ(host.lines(), (std::vector<std::string> { "SetMode-5,6", "ClearAll" }));
}

TEST_F(AnnotationButton, ThePickerShowsThePenColourAndAChosenColourBecomesThePen)
{
    EXPECT_EQ(picker.shown, std::vector<GfRgb> { 0 }) << "on screen: the default colour";
    picker.shown.clear();
    linkUp();
    // The pen at connect, then once more by the toolbar with its opacity.
    EXPECT_EQ(picker.shown, (std::vector<GfRgb> { 0xFF000000u, 0xFF000000u }));

    picker.shown.clear();
    view->setPenColor(0xFF0000FFu);
    view->setPenOpacity(128);
    EXPECT_EQ(picker.shown, (std::vector<GfRgb> { 0xFF0000FFu, 0xFF0000FFu, 0x800000FFu, 0x800000FFu }));
    EXPECT_EQ(host.lines(), std::vector<std::string> { "SetPen-0,0,255,255,4,0" });

    // The picker's "use" and "take" buttons hand their colour to the
    // focused view; other codes are not colours for the pen.
    picker.shown.clear();
    view->colorInput(192, 0xFF00FF00u);
    EXPECT_EQ(view->penColor(), 0xFF00FF00u);
    view->colorInput(193, 0xFFFF0000u);
    view->colorInput(194, 0xFF123456u);
    EXPECT_EQ(view->penColor(), 0xFFFF0000u);
    EXPECT_EQ(host.lines(), (std::vector<std::string> { "SetPen-0,255,0,255,4,0", "SetPen-255,0,0,255,4,0" }));
    EXPECT_TRUE(picker.shown.empty());

    view->setOnScreen(false);
    EXPECT_EQ(picker.shown, std::vector<GfRgb> { 0 }) << "off screen: the default colour again";
}

// Setup pages with a virtual keyboard of their own name.
class KeyboardPages : public SetupInterface {
public:
    void showSetupPage() override { }
    GfString getVirtualKeyboardPopupName() override { return "__ownKeyboard"; }
};

// A panel that keeps the popups shown on it.
class PopupPanel : public PagePanelInterface {
public:
    void attachPopup(const GfString& popup, const GfString&, bool) override { shown.emplace_back(popup.c_str()); }
    std::vector<std::string> shown;
};

// The text tool shows the virtual keyboard the setup pages the view was
// handed name, and the system's own name without them.
TEST_F(AnnotationButton, TheTextToolShowsTheVirtualKeyboardOfTheSetupPagesItWasHanded)
{
    PopupPanel panel;
    PagePanelInterface::set(&panel);
    view->annotationInput(398, true);
    KeyboardPages pages;
    setup.held = &pages;
    view->annotationInput(398, true);
    setup.held = nullptr;
    PagePanelInterface::set(nullptr);
    EXPECT_EQ(panel.shown, (std::vector<std::string> { "__keyboardVirtual", "__ownKeyboard" }));
}

TEST_F(AnnotationButton, WithoutFocusTheLinkStaysShutAndDrawingOffMeansNoLink)
{
    EXPECT_FALSE(view->isLinkActive());
    EXPECT_FALSE(view->connection().hasSocket());

    Annotation viewer(nullptr, setup.ref(), timers);
    viewer.setParameter(Annotation::EnableToken, "0", nullptr, 256, 256);
    AnnotationView noDrawing(&viewer, nullptr, setup.ref(), timers);
    noDrawing.createControllers();
    EXPECT_EQ(noDrawing.annotationController(), nullptr);
    noDrawing.setFocus(true);
    EXPECT_FALSE(noDrawing.isLinkActive());
}

// A video window under the drawing: the platform's video counts the touches
// that reach it.
class TouchCountingVideo : public PHALVideoRGB {
public:
    int sendVideoTouch(uint8_t, const uint8_t*) override
    {
        ++touches;
        return 0;
    }
    std::atomic<int> touches { 0 };
};

class VideoPlatform : public FakePhal {
public:
    PHALVideoRGB* getPhalVideo() override { return &video; }
    TouchCountingVideo video;
};

class AnnotationOverVideo : public AnnotationButton {
protected:
    void SetUp() override
    {
        PHALKeeper::getInstance()->setPhal(&platform);
        AnnotationButton::SetUp();
        model->addState(std::make_unique<State>(model.get()), 0);
        model->getState(0)->setParameterNoScale(State::VideoFill, "1", nullptr);
        model->getState(0)->setParameterNoScale(State::TouchPassThrough, "1", nullptr);
        view->createControllers();
    }
    void TearDown() override
    {
        AnnotationButton::TearDown();
        PHALKeeper::getInstance()->setPhal(nullptr);
    }
    void press()
    {
        MouseEvent down(Event::TouchPress, EventPoint { 10, 20, 0 }, 1);
        MouseEvent up(Event::TouchRelease, EventPoint { 10, 20, 0 }, 0);
        view->dispatchToControllers(&down);
        view->dispatchToControllers(&up);
    }

    VideoPlatform platform;
};

TEST_F(AnnotationOverVideo, TouchesDrawOrReachTheVideoWindowAsTheDrawingSwitchSays)
{
    linkUp();
    press();
    EXPECT_EQ(platform.video.touches.load(), 0) << "drawing: the video window gets no touch";
    EXPECT_EQ(host.lines(), (std::vector<std::string> { "Down-10,20", "Up-" }));
    view->annotationInput(360, true);
    host.lines();
    press();
    EXPECT_EQ(platform.video.touches.load(), 2) << "drawing off: press and release reach the video window";
    view->annotationInput(360, true);
    press();
    EXPECT_EQ(platform.video.touches.load(), 2);
}

} // namespace
