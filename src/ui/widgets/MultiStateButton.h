// The element of button type "multiGeneral": a button of N states that plays
// them as an animation. When its feedback turns on it steps from the state it
// shows toward its last state, when the feedback turns off back toward state
// 0 (the other way round with invert feedback), at the project's up and down
// times; an auto-repeating button cycles while its feedback stays on; "^ANI"
// plays any range of states over a given time.
//
// Threads: feedback changes come from the dispatcher and event threads, ticks
// of the animation timer from a timer thread, "^ANI" from the command parser.
// The animation fields live under m_animMutex, the innermost lock of the
// button: only the timers are called while it is held, and a state is shown
// after it is released. Whoever shows a state checks afterwards that no newer
// one was chosen meanwhile, so the last state chosen is the one on screen.
#pragma once

#include "ui/widgets/Button.h"

#include <mutex>

class MultiStateButton : public Button {
public:
    static constexpr int c_animationTimerId = 0;
    static constexpr int c_minStepMs = 30;
    // Token ids of the button tag table.
    enum MultiStateToken : int { LastState = 30, AutoRepeat = 37 };
    enum CommandId : uint32_t { Animate = 59 };

    explicit MultiStateButton(Model* parent, TimerManager& timers = programTimers());
    ~MultiStateButton() override;

    void realize() override;
    ModelView* createView(ModelView* parentView) override;
    void checkFeedback() override;
    bool setParameter(
        int token, const char* text, const XmlAttributes* attributes, GfFixed xScale, GfFixed yScale) override;
    void executeCommand(CommandData& command) override;
    void timerDone(int id) override;

    // timeMs to play span states.
    void setAnimationSpeed(uint32_t timeMs, int span);
    void startAnimation(int from, int to);

    // What the animation is doing, read under its lock.
    struct Animation {
        int from = 0;
        int to = 0;
        int lastState = 0;
        int state = 0;
        int stepPeriod = 0;
        float stepSize = 0;
        float position = 0;
        bool forward = true;
        bool autoRepeat = false;
        bool feedbackOn = false;
    };
    Animation getAnimation() const;
    bool isAnimating() { return isTimerRunning(c_animationTimerId); }

private:
    void setFeedbackState(bool on);
    // Under m_animMutex: the speed and the start, without showing anything.
    void setSpeedLocked(uint32_t timeMs, int span);
    void startLocked(int from, int to);
    // Shows the animation's current state until no newer one was chosen.
    void showAnimationState();
    int clampState(int index) const;

    mutable std::mutex m_animMutex;
    Animation m_anim;
};
