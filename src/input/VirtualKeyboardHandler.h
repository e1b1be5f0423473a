// Buttons of a page as a keyboard: a push of port-0 channel 500 + k presses
// Linux key k, and channel 500 + k shows the key held. Alt, Ctrl, Shift and
// Meta latch: one push holds the modifier down (both of its channels on) for
// the next key, whose release lets it go; a second push lets it go at once.
// A held key repeats after 750 ms, then every 250 ms.
//
// Reads no device. Threads: channels arrive on "EventLoop" with the channel
// dispatcher's locks held, the repeat on the slow timer thread. One key lock
// keeps the two from changing the latches, the held key and the modifier
// state at once; lock order: the dispatcher's locks, then the key lock.
#pragma once

#include "base/TimerInterface.h"
#include "event/Router.h"
#include "input/KeyboardHandler.h"

#include <cstdint>
#include <mutex>

class ChannelDispatcher;
class TimerManager;

class VirtualKeyboardHandler : public KeyboardHandler, public TimerInterface, public Router {
public:
    static constexpr uint16_t c_port = 0;
    static constexpr uint16_t c_firstChannel = 500;
    static constexpr uint16_t c_lastChannel = 649;
    static constexpr uint32_t c_repeatDelayMs = 750;
    static constexpr uint32_t c_repeatRateMs = 250;
    static constexpr int c_repeatTimer = 0;

    // Joins port 0 of the given dispatcher (not owned); timers on the given
    // manager (or the program's).
    explicit VirtualKeyboardHandler(ChannelDispatcher* channels, TimerManager& timers = programTimers());
    ~VirtualKeyboardHandler() override;

    bool readData() override { return true; }
    bool processData() override { return true; }
    // Its keys need no keypad translation, held-key record or hot keys.
    void handleKeyEvent(KeyboardEvent& /*event*/) override { }

    void channelInput(uint16_t port, uint16_t channel, int state, VORPNotification* source) override;
    void inputKey(uint32_t keyCode, bool press);
    // Every latched modifier released, its channels off.
    void releaseModifiers();
    void timerDone(int id) override;

    bool shiftLatched() const { return m_shiftLatched; }

private:
    // A latching modifier: its latch, its two keys (and so channels); it
    // types as its left key.
    struct Modifier {
        bool VirtualKeyboardHandler::*latch;
        uint32_t leftKey;
        uint32_t rightKey;
    };
    // Alt, Ctrl, Meta, Shift: the order the latches are released in.
    static const Modifier c_modifiers[4];

    static const Modifier* modifierOf(uint32_t keyCode);
    void showLatch(const Modifier& modifier, bool on);

    ChannelDispatcher* m_channels;
    std::recursive_mutex m_keyMutex;
    bool m_altLatched = false;
    bool m_ctrlLatched = false;
    bool m_metaLatched = false;
    bool m_shiftLatched = false;
    uint32_t m_repeatKey = 0;
    // A repeat whose timer fired just as a key stopped it must not type.
    bool m_repeating = false;
};
