// The view of a Button and the base of page, popup and most widget views. It
// owns the button's touch controllers, making and deleting them to match the
// button's attributes, routes view-relative events to them in a fixed order,
// stands between a password-protected button and its controllers, draws the
// current state under the model mutex, and draws the channel, address and
// level codes over the button when the installer asks for them.
//
// Controllers are rebuilt on the thread of the attribute change while
// "EventLoop" may be dispatching, so they are held by shared pointers: a
// dispatch works on a snapshot taken under a small lock and calls them with
// no lock held.
#pragma once

#include "base/GfString.h"
#include "ui/views/View.h"
#include "ui/widgets/State.h"

#include <memory>
#include <mutex>
#include <unordered_map>

class Button;
class GfOffscreenPainter;
class ChannelController;
class DirectLevelController;
class DragController;
class FeedbackController;
class PageFlipController;
class StringOutputController;
class TimerManager;
class VideoWindowInputController;

class ButtonView : public View {
public:
    ButtonView(Button* button, View* parent);
    ~ButtonView() override;

    // Installs the button view as the buttons' view factory.
    static void install();
    // The timer manager of the level controllers made from now on (tests;
    // programTimers() puts the program's back).
    static void setTimerManager(TimerManager& timers);

    using View::draw;
    void draw(GfPainter& painter) override;
    void updateGeometry() override;
    void createControllers() override;
    bool hasControllers() const override;
    void dispatchToControllers(MouseEvent* event) override;
    void handleSnapshotEvent(SnapshotEvent* event) override;
    GfImage* drawCurrentState() override;
    GfImage* drawState(State* state, bool withText) override;
    void playStateSound() override;
    virtual bool hasVideoWindow() const;
    virtual bool currentStateHasVideoWindow() const;
    virtual GfWideString getFormattedText(State* state) { return state->getText(); }
    // The prompt's completion: true when text opened the button.
    virtual bool checkPassword(const GfString& text);
    void stopLevelRamp() override;
    virtual void drawCodeOverlay(GfPainter& painter);
    virtual void paintState(GfPainter& painter, State* state);

    Button* getButton() const { return m_button; }
    struct Controllers {
        std::shared_ptr<ChannelController> channel;
        std::shared_ptr<DirectLevelController> directLevel;
        std::shared_ptr<DragController> drag;
        std::shared_ptr<FeedbackController> feedback;
        std::shared_ptr<StringOutputController> stringOutput;
        std::shared_ptr<VideoWindowInputController> videoWindowInput;
        std::shared_ptr<PageFlipController> pageFlip;
    };
    Controllers getControllers() const;

private:
    void promptForPassword();
    // The state's composed image of the element's size from the state cache,
    // made when missing or of another size. Under the model mutex.
    GfImage* stateImage(State& state);
    // The bitmap layer onto the screen (with alpha) or into the composed
    // image, with the element's top-left corner at x, y.
    void drawBitmap(GfPainter* screen, GfOffscreenPainter* offscreen, State& state, int x, int y, uint8_t alpha);

    Button* m_button;
    mutable std::mutex m_controllersMutex;
    Controllers m_controllers;
    bool m_blinking = false;
    bool m_marquee = false;
    // Keys of the composed images in the state cache.
    std::unordered_map<const State*, int32_t> m_stateImages;
};
