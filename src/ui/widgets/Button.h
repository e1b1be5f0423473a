// The general button of a project (element type "general") and the base of
// pages, popups and most widgets. On top of Model it decides how the current
// state follows the control system: the feedback type makes the state show
// the channel's state, its inverse, always on, a momentary touch, a blink
// phase, or nothing. It owns the optional level record (DirectLevel), its
// page-flip list with the page transition of its animated flips, a password
// level, the timer that keeps momentary feedback visible for at least 150 ms,
// and the position of its current state's marquee text.
//
// Threads: channel states arrive on the transport threads (through the
// channel dispatcher), momentary changes on "EventLoop", the momentary timer
// on the fast timer thread, blink phases on the blink timer, commands on the
// command parser; each stores its input under the model mutex and then
// evaluates the feedback.
#pragma once

#include "base/TimerInterface.h"
#include "ui/panel/PageFlipList.h"
#include "ui/widgets/DirectLevel.h"
#include "ui/widgets/Model.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

class GfText;

class Button : public Model, public TimerInterface {
public:
    static constexpr int c_momentaryTimerId = 1999;
    static constexpr uint32_t c_momentaryMs = 150;

    enum Feedback : uint32_t { None = 0, Channel = 1, Invert = 2, On = 3, Momentary = 4, Blink = 5, Focus = 6 };
    // Token ids of the button tag table that a button handles.
    enum ButtonToken : int {
        FeedbackType = 11,
        LevelCode = 17,
        LevelPort = 20,
        LevelType = 25,
        RangeLow = 26,
        RangeHigh = 27,
        AnimationUp = 31,
        AnimationDown = 32,
        PageFlip = 35,
        PasswordLevel = 39,
        LevelMode = 50,
        LevelValue = 51,
        LevelRepeat = 52,
        RampUp = 53,
        RampDown = 54,
        AnimationUpToo = 55,
        AnimationDownToo = 56,
        TransitionTime = 96,
        TransitionName = 97
    };

    // timers: the timer manager.
    explicit Button(Model* parent, TimerManager& timers = programTimers());
    ~Button() override;

    // VORPNotification.
    void channelState(uint16_t port, uint16_t channel, int state) override;
    void levelPending(uint16_t port, uint16_t level) override;

    void realize() override;
    ModelView* createView(ModelView* parentView) override;
    void checkFeedback() override;
    bool setCurrentState(int number) override;
    uint16_t getLevelPort() const override;
    bool setParameter(
        int token, const char* text, const XmlAttributes* attributes, GfFixed xScale, GfFixed yScale) override;
    void executeCommand(CommandData& command) override;
    void handleNavigation(NavigationEvent* event) override;
    void gotNavFocus() override;
    void lostNavFocus(bool hideOnly) override;

    // Makes the view of a button; the views install it once at start-up.
    // Without one a button has no view.
    using ViewFactory = std::unique_ptr<ModelView> (*)(Button& button, ModelView* parentView);
    static void setViewFactory(ViewFactory factory);

    ModelView* getButtonView() const { return getView(); }
    virtual void setLevelRamp(uint16_t ms, bool up);
    virtual uint16_t getLevelRamp(bool up) const;
    virtual void momentaryStateChange(bool on);
    void timerDone(int id) override;

    void setBlinkState(uint8_t phase);
    bool parseFeedbackType(const char* word);
    void setRangeParameter(const char* text, bool high);

    // One tick of the current state's marquee text.
    void marqueeStep();

    // Page flips.
    static uint32_t parsePageFlipAction(const char* word);
    void addPageFlip(const GfString& name, uint32_t action);
    void removePageFlip(const GfString& name, uint32_t action);
    void clearPageFlips();
    const PageFlipList& getPageFlips() const { return m_pageFlips; }

    // The level record, made when missing (under the model mutex).
    DirectLevel& levelRecord();
    // Null when the button has none. Read it under the model mutex.
    const DirectLevel* getDirectLevel() const { return m_level.get(); }

    bool getMomentaryState() const { return m_momentaryState.load(); }
    uint8_t getChannelStateValue() const { return m_channelState.load(); }
    uint8_t getBlinkPhase() const { return m_blinkPhase.load(); }
    uint32_t getFeedbackType() const { return m_feedbackType.load(); }
    uint16_t getPasswordLevel() const { return m_passwordLevel; }
    uint32_t getAnimationUpTime() const { return m_animationUp; }
    uint32_t getAnimationDownTime() const { return m_animationDown; }
    uint32_t getTransitionTime() const { return m_transitionTime; }
    uint32_t getTransitionDirection() const { return m_transitionDirection; }
    const GfString& getTransitionName() const { return m_transitionName; }

    static constexpr uint32_t c_noJustification = 0xFFFFFFFFu;
    // The marquee's position, for tests and the drawing.
    struct Marquee {
        bool movingLeft = true;
        bool repeat = true;
        bool layoutNeeded = true;
        bool finished = false;
        int32_t textWidth = 0;
        int32_t textHeight = 0;
        int32_t x = 0;
        int32_t y = 0;
        // No justification yet: the first layout always sets the home
        // position, also for a text placed by its offsets (flags 0).
        uint32_t justification = c_noJustification;
        int32_t homeX = 0;
        int32_t homeY = 0;
        uint32_t mode = 0;
        bool wordWrap = false;
    };
    const Marquee& getMarquee() const { return m_marquee; }

    // How the marquee measures a state's text inside the area: the text's
    // extent. The default lays the text out with the state's font.
    using TextMeasure = GfRect (*)(State& state, const GfRect& area, bool wrap, uint8_t opacity);
    static void setTextMeasure(TextMeasure measure);

protected:
    void marqueeLayout(State& state, const GfRect& area);

private:
    void executeBorder(const char* text);

    std::atomic<bool> m_momentaryState { false };
    std::atomic<uint8_t> m_channelState { 0 };
    std::atomic<uint8_t> m_blinkPhase { 0 };
    std::array<uint32_t, 8> m_levelTypes { 0x10, 0x11, 0x20, 0x21, 0x40, 0x41, 0x4F, 0x8F };
    std::atomic<bool> m_releasePending { false };
    uint16_t m_passwordLevel = 0;
    std::atomic<uint32_t> m_feedbackType { Channel };
    uint32_t m_animationUp = 200;
    uint32_t m_animationDown = 200;
    std::unique_ptr<DirectLevel> m_level;
    Marquee m_marquee;
    PageFlipList m_pageFlips;
    uint32_t m_transitionTime = 15;
    uint32_t m_transitionDirection = 5;
    GfString m_transitionName;
    bool m_levelRegistered = false;
};
