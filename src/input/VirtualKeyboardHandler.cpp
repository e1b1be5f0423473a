#include "input/VirtualKeyboardHandler.h"

#include "base/Logger.h"
#include "event/ChannelDispatcher.h"

namespace {

constexpr int c_inputBufferSize = 128;

} // namespace

const VirtualKeyboardHandler::Modifier VirtualKeyboardHandler::c_modifiers[4] = {
    { &VirtualKeyboardHandler::m_altLatched, 56, 100 },
    { &VirtualKeyboardHandler::m_ctrlLatched, 29, 97 },
    { &VirtualKeyboardHandler::m_metaLatched, 125, 126 },
    { &VirtualKeyboardHandler::m_shiftLatched, 42, 54 },
};

VirtualKeyboardHandler::VirtualKeyboardHandler(ChannelDispatcher* channels, TimerManager& timers)
    : KeyboardHandler(c_inputBufferSize)
    , TimerInterface(timers)
    , m_channels(channels)
{
    m_channels->registerRouter(this, c_port);
}

VirtualKeyboardHandler::~VirtualKeyboardHandler()
{
    // Once the port is left no channel call runs, so nothing arms the repeat
    // again after it stops.
    m_channels->unregisterRouter(this, c_port);
    timerStopAll();
}

const VirtualKeyboardHandler::Modifier* VirtualKeyboardHandler::modifierOf(uint32_t keyCode)
{
    for (const Modifier& modifier : c_modifiers)
        if (keyCode == modifier.leftKey || keyCode == modifier.rightKey)
            return &modifier;
    return nullptr;
}

void VirtualKeyboardHandler::showLatch(const Modifier& modifier, bool on)
{
    m_channels->setChannel(c_port, static_cast<uint16_t>(c_firstChannel + modifier.leftKey), on, nullptr);
    m_channels->setChannel(c_port, static_cast<uint16_t>(c_firstChannel + modifier.rightKey), on, nullptr);
}

void VirtualKeyboardHandler::channelInput(uint16_t port, uint16_t channel, int state, VORPNotification* source)
{
    if (port != c_port || channel < c_firstChannel || channel > c_lastChannel)
        return;
    Logger::Instance()->Log(LogCat::Input, LogLevel::Diag,
        "VirtualKeyboardHandler::channelInput channel=%d state=%d, model=%X\n", channel, state,
        static_cast<unsigned>(reinterpret_cast<uintptr_t>(source)));
    inputKey(channel - c_firstChannel, state != 0);
}

void VirtualKeyboardHandler::inputKey(uint32_t keyCode, bool press)
{
    std::lock_guard lock(m_keyMutex);
    timerStop(c_repeatTimer);
    m_repeatKey = 0;
    m_repeating = false;
    Logger::Instance()->Log(LogCat::Input, LogLevel::Diag, "VirtualKeyboardHandler::inputKey keyCode=%d isPress=%d\n",
        keyCode, press ? 1 : 0);
    if (const Modifier* modifier = modifierOf(keyCode)) {
        if (!press)
            return;
        bool& latched = this->*modifier->latch;
        latched = !latched;
        showLatch(*modifier, latched);
        processKeycode(static_cast<int>(modifier->leftKey), latched, false);
        return;
    }
    m_channels->setChannel(c_port, static_cast<uint16_t>(c_firstChannel + keyCode), press, nullptr);
    processKeycode(static_cast<int>(keyCode), press, false);
    if (press) {
        m_repeatKey = keyCode;
        m_repeating = true;
        timerStart(c_repeatDelayMs, 1, c_repeatTimer);
    } else {
        releaseModifiers();
        m_repeatKey = keyCode;
    }
}

void VirtualKeyboardHandler::releaseModifiers()
{
    std::lock_guard lock(m_keyMutex);
    for (const Modifier& modifier : c_modifiers) {
        bool& latched = this->*modifier.latch;
        if (!latched)
            continue;
        latched = false;
        processKeycode(static_cast<int>(modifier.leftKey), false, false);
        showLatch(modifier, false);
    }
}

void VirtualKeyboardHandler::timerDone(int /*id*/)
{
    std::lock_guard lock(m_keyMutex);
    if (!m_repeating)
        return;
    processKeycode(static_cast<int>(m_repeatKey), true, false);
    timerStart(c_repeatRateMs, 1, c_repeatTimer);
}
