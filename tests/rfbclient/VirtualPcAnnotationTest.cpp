// A virtual-PC button with an annotation layer (a recording one here; the
// annotation library's in tests/annotation): the project's annotation
// tokens and messages reach the layer, the view is its surface while it
// lives, and while drawing is on the focus, touches, keys and palette
// channels go to the layer and the desktop's pointer is off.
#include "event/CommandData.h"
#include "event/Event.h"
#include "event/MouseEvent.h"
#include "rfbclient/VirtualPc.h"
#include "rfbclient/VirtualPcController.h"
#include "rfbclient/VirtualPcView.h"
#include "ui/widgets/AnnotationLayer.h"
#include "ui/widgets/ModelPanelInterface.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

// Stands in for the real layer and writes the calls it gets as short texts into one list, so a
// test can compare what arrived and in which order with a single expectation. Geometry updates and
// the surface are left out of that list.
class RecordingLayer : public AnnotationLayer {
public:
    // Not owned: the unique_ptr from make() goes to the caller, and this pointer is good just as
    // long as that layer lives. It is how a test gets at a layer that the model created for
    // itself.
    static inline RecordingLayer* last = nullptr;
    static std::unique_ptr<AnnotationLayer> make(Button&)
    {
        auto made = std::make_unique<RecordingLayer>();
        last = made.get();
        return made;
    }

    bool setParameter(int token, const char* text) override
    {
        calls.push_back("token " + std::to_string(token) + " " + text);
        return true;
    }
    bool executeCommand(CommandData& command) override
    {
        // Other commands are turned down without an entry, so the list shows just what the layer
        // accepted.
        if (command.id != 263)
            return false;
        calls.push_back("command " + std::to_string(command.id));
        return true;
    }
    // Null means that the view has gone; the surface test relies on seeing it here.
    void attach(Surface* s) override { surface = s; }
    void updateGeometry(const GfRect&) override { }
    void dispatchToControllers(MouseEvent* event) override
    {
        calls.push_back("touch " + std::to_string(event->getType()));
    }
    void setFocus(bool gained) override { calls.push_back(gained ? "focus" : "no focus"); }
    void setOnScreen(bool on) override { calls.push_back(on ? "on screen" : "off screen"); }
    // Tests flip drawing directly. The view learns of it when annotationModeChanged() is called on
    // the surface, as the real change of mode would have to do.
    bool annotationMode() const override { return drawing; }
    void keyInput(int keyCode, int, bool down) override
    {
        calls.push_back("key " + std::to_string(keyCode) + (down ? " down" : " up"));
    }
    void textInput(int channel, bool, const GfString&) override { calls.push_back("text " + std::to_string(channel)); }
    void annotationInput(int channel, bool pressed) override
    {
        calls.push_back("palette " + std::to_string(channel) + (pressed ? " push" : " release"));
    }
    void colorInput(int code, uint32_t) override { calls.push_back("colour " + std::to_string(code)); }
    void levelInput(int code, int value) override
    {
        calls.push_back("level " + std::to_string(code) + "=" + std::to_string(value));
    }
    void setHost(const GfString& host) override { calls.push_back("host " + std::string(host)); }

    Surface* surface = nullptr;
    bool drawing = false;
    Strings calls;
};

// Where a press puts the focus.
class FocusPanel : public ModelPanelInterface {
public:
    void setInputFocus(Model*, Model* element) override { focused = element; }
    Model* focused = nullptr;
};

class VirtualPcAnnotation : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Must come before a VirtualPc is made, because its constructor already asks for the
        // layer.
        AnnotationLayer::setMaker(&RecordingLayer::make);
        ModelPanelInterface::set(&panel);
    }
    void TearDown() override
    {
        // The model goes first, while the panel and maker it may use are still set. The globals
        // are then cleared so that later tests do not find a panel that has been destroyed.
        model.reset();
        ModelPanelInterface::set(nullptr);
        AnnotationLayer::setMaker(nullptr);
        RecordingLayer::last = nullptr;
    }
    // A 320 x 240 button with its view, on screen, visible and enabled.
    void makeButton()
    {
        model = std::make_unique<VirtualPc>(nullptr);
        for (auto [token, text] : std::initializer_list<std::pair<int, const char*>> {
                 { Model::Left, "0" }, { Model::Top, "0" }, { Model::Width, "320" }, { Model::Height, "240" } })
            model->setParameter(token, text, nullptr, 256, 256);
        // The model keeps ownership of the view, so the fixture does not delete it.
        view = static_cast<VirtualPcView*>(model->createView(nullptr));
        view->calcRect();
        layer = RecordingLayer::last;
        ASSERT_NE(layer, nullptr);
        // Drops whatever was recorded while the button was set up; the expected lists then hold
        // the test's own calls alone.
        layer->calls.clear();
    }
    void touch(Event::EventType type)
    {
        MouseEvent event(type, EventPoint { 10, 20, 0 }, 1);
        view->dispatchToControllers(&event);
    }

    FocusPanel panel;
    std::unique_ptr<VirtualPc> model;
    VirtualPcView* view = nullptr; // the model's
    RecordingLayer* layer = nullptr;
};

TEST_F(VirtualPcAnnotation, TheProjectsTokensAndTheAnnotationMessagesReachTheLayer)
{
    model = std::make_unique<VirtualPc>(nullptr);
    layer = RecordingLayer::last;
    ASSERT_NE(layer, nullptr);
    model->setParameter(VirtualPc::AnnotateToken, "1", nullptr, 256, 256);
    model->setParameter(VirtualPc::AnnotationHostToken, "10.0.0.9", nullptr, 256, 256);
    // The button's own host, which must not show up in the layer's list. It differs from the
    // annotation host above, so a mix-up of the two would be seen in getHost().
    model->setParameter(VirtualPc::HostToken, "10.0.0.7", nullptr, 256, 256);
    CommandData command;
    command.id = 263;
    model->executeCommand(command);
    command.id = VirtualPc::SetLogon; // the desktop's own, with no view: nothing
    model->executeCommand(command);
    EXPECT_EQ(layer->calls, (Strings { "token 68 1", "token 69 10.0.0.9", "command 263" }));
    EXPECT_EQ(model->getHost(), "10.0.0.7");
}

TEST_F(VirtualPcAnnotation, TheViewIsTheSurfaceWhileItLives)
{
    makeButton();
    EXPECT_EQ(layer->surface, static_cast<AnnotationLayer::Surface*>(view));
    // Taking the view away must detach the surface, or the layer would keep a pointer to a view
    // that no longer serves it.
    model->setView(nullptr);
    EXPECT_EQ(layer->surface, nullptr);
}

TEST_F(VirtualPcAnnotation, WhileDrawingIsOnTheInputGoesToTheLayerNotTheDesktop)
{
    makeButton();
    view->setOnScreen(true);
    EXPECT_TRUE(view->getController()->isEnabled());
    view->setFocus(true);
    view->keyInput(30, 'a', true);
    // Palette, level and colour channels reach the layer even with drawing off. Of the inputs sent
    // here just key 30 is absent from the expected list. The value 1 arrives as a push.
    view->userInput(361, 1, GfString());
    view->levelInput(100, 7);
    view->colorInput(192, 0xFF0000FFu);
    EXPECT_EQ(layer->calls, (Strings { "on screen", "focus", "palette 361 push", "level 100=7", "colour 192" }))
        << "drawing off: keys go to the desktop";

    layer->calls.clear();
    layer->drawing = true;
    // Setting the flag is not enough: this call makes the view look at the mode again and switch
    // the desktop's controller off.
    layer->surface->annotationModeChanged();
    EXPECT_FALSE(view->getController()->isEnabled());
    view->keyInput(30, 'a', true);
    view->textInput(202, false, GfString());
    touch(Event::TouchPress);
    EXPECT_EQ(panel.focused, model.get()) << "a press gives the button the focus";
    // Focus changes are still passed on while drawing, so the layer hears of the loss after the
    // touch.
    view->setFocus(false);
    EXPECT_EQ(layer->calls,
        (Strings { "key 30 down", "text 202", "touch " + std::to_string(Event::TouchPress), "no focus" }));

    layer->drawing = false;
    layer->surface->annotationModeChanged();
    EXPECT_TRUE(view->getController()->isEnabled());
}

TEST_F(VirtualPcAnnotation, TheSurfaceAnswersForTheView)
{
    makeButton();
    // A view that has been created and laid out is not yet shown; setOnScreen is what changes the
    // answer.
    EXPECT_FALSE(layer->surface->surfaceShown());
    view->setOnScreen(true);
    EXPECT_TRUE(layer->surface->surfaceUsable());
    EXPECT_TRUE(layer->surface->surfaceShown());
}

TEST(VirtualPcWithoutLayer, TheAnnotationTokensAreDropped)
{
    AnnotationLayer::setMaker(nullptr);
    VirtualPc model(nullptr);
    EXPECT_EQ(model.annotationLayer(), nullptr);
    // The token is still reported as handled although no layer takes it.
    EXPECT_TRUE(model.setParameter(VirtualPc::AnnotateToken, "1", nullptr, 256, 256));
    auto* view = static_cast<VirtualPcView*>(model.createView(nullptr));
    view->setFocus(true);
    // With no layer to receive it, a palette channel must pass without effect and leave the
    // desktop's pointer on.
    view->userInput(360, 1, GfString());
    EXPECT_TRUE(view->getController()->isEnabled());
}

} // namespace
