#include "setup/SetupVideo.h"

#include "base/Logger.h"
#include "phal/PHALVideoRGB.h"
#include "setup/SetupCommands.h"
#include "setup/SetupVideoOwner.h"

#include <string>

namespace {

const char* const c_videoSetup = "__videoSetup";
const char* const c_rgbSetup = "__rgbSetup";
const char* const c_streamingSetup = "__streamingSetup";
const char* const c_rgbControls = "__rgbControls";
const char* const c_componentControls = "__componentControls";
const char* const c_VideoSlotSelect2 = "__videoSlotSelect_2";
const char* const c_VideoSlotSelect3 = "__videoSlotSelect_3";
const char* const c_VideoSlotSelect4 = "__videoSlotSelect_4";
const char* const c_rgbControlsDraggable = "__rgbControlsDraggable";
const char* const c_videoControlsDraggable = "__videoControlsDraggable";
const char* const c_minimizedDraggable = "__draggableMinimized";
const char* const c_rgbFullScreen = "__rgbFullScreen";

constexpr uint16_t c_lvlVideoRgbSlot = 40;
constexpr uint16_t c_rawLevel = 56;
constexpr uint32_t c_inputNameField = 187;
constexpr uint32_t c_sourceNameField = 188;
constexpr uint32_t c_modeField = 209;
constexpr int c_modeAdjustment = PHALVideoRGB::c_firstVideoAdjustment + 13;

}

struct SetupVideo::Adjustment {
    int index;
    uint16_t up;
    uint16_t down;
    uint16_t groupUp;
    uint16_t groupDown;
    uint32_t field;
    uint16_t level;
    bool raw;

    bool rgb() const { return index < PHALVideoRGB::c_rgbAdjustments; }
    bool drivenBy(int id) const { return id == 0 || id == up || id == down || id == groupUp || id == groupDown; }
};

namespace {

constexpr int video(int n)
{
    return PHALVideoRGB::c_firstVideoAdjustment + n - 1;
}

// Video 14 shows a mode text instead of its value: it is not in this table.
const SetupVideo::Adjustment c_adjustments[] = {
    { 0, 101, 102, 0, 0, 183, 51, false },
    { 1, 103, 104, 0, 0, 184, 52, false },
    { 2, 105, 106, 0, 0, 185, 53, false },
    { 3, 107, 108, 0, 0, 186, 54, false },
    { video(1), 121, 122, 117, 118, 193, 41, false },
    { video(2), 123, 124, 117, 118, 194, 42, false },
    { video(3), 125, 126, 117, 118, 195, 43, false },
    { video(4), 127, 128, 0, 0, 196, 44, false },
    { video(5), 129, 130, 0, 0, 197, 45, false },
    { video(6), 131, 132, 0, 0, 198, 46, false },
    { video(7), 135, 136, 0, 0, 200, 48, false },
    { video(8), 181, 182, 119, 120, 202, 57, false },
    { video(9), 183, 184, 119, 120, 203, 58, false },
    { video(10), 185, 186, 119, 120, 204, 59, false },
    { video(11), 243, 244, 241, 242, 206, 65, true },
    { video(12), 245, 246, 241, 242, 207, 66, true },
    { video(13), 247, 248, 241, 242, 208, 67, true },
};

const SetupVideo::Adjustment c_mode = { c_modeAdjustment, 188, 189, 0, 0, c_modeField, 50, false };

}

SetupVideo::SetupVideo(SetupVideoOwner& owner)
    : m_owner(owner)
    , m_video(owner.video())
{
}

SetupVideo::~SetupVideo() = default;

uint8_t SetupVideo::toPercent(int value, int maximum)
{
    if (maximum < 1)
        return 0;
    return static_cast<uint8_t>((value * 100 + maximum / 2) / maximum);
}

uint8_t SetupVideo::fromPercent(int percent, int maximum)
{
    return static_cast<uint8_t>((percent * maximum + 50) / 100);
}

const SetupVideo::Adjustment* SetupVideo::findLevel(uint16_t level)
{
    for (const Adjustment& adjustment : c_adjustments)
        if (adjustment.level == level)
            return &adjustment;
    return level == c_mode.level ? &c_mode : nullptr;
}

bool SetupVideo::hasSlots() const
{
    return m_video != nullptr && m_video->getSlotCount() > 0;
}

bool SetupVideo::holdsCard(int slot) const
{
    return m_video != nullptr && m_video->getSlotType(static_cast<uint8_t>(slot)) != 0;
}

bool SetupVideo::systemPageCurrent()
{
    return m_owner.currentPageName().rfind("__", 0) == 0;
}

bool SetupVideo::repeatChannel(uint16_t channel) const
{
    return (channel >= 101 && channel <= 108) || (channel >= 117 && channel <= 132) || channel == 135 || channel == 136
        || (channel >= 181 && channel <= 186) || channel == 188 || channel == 189 || (channel >= 241 && channel <= 248);
}

void SetupVideo::text(uint32_t address, const GfString& value)
{
    // Card names come from the expansion: nothing in them may end the command.
    m_owner.command(makeTextCommand(address, 0) + setupCommandText(value));
}

void SetupVideo::enable(uint32_t address, bool on)
{
    m_owner.command(makeEnableCommand(address, on));
}

void SetupVideo::show(uint32_t address, bool on)
{
    m_owner.command(makeShowCommand(address, on));
}

void SetupVideo::hideSlotSelects()
{
    m_owner.detachPopup(c_VideoSlotSelect2);
    m_owner.detachPopup(c_VideoSlotSelect3);
    m_owner.detachPopup(c_VideoSlotSelect4);
}

void SetupVideo::selectSlot(int slot)
{
    if (m_owner.supportsVideoRgb() && systemPageCurrent()) {
        hideSlotSelects();
        static const char* const c_selects[] = { nullptr, c_VideoSlotSelect2, c_VideoSlotSelect3, c_VideoSlotSelect4 };
        if (c_selects[slot] != nullptr)
            m_owner.attachPopup(c_selects[slot], GfString());
    }
    m_currentSlot = slot;
    updateScreen();
}

void SetupVideo::checkChannelInput(uint16_t port, uint16_t channel, int state)
{
    Logger::Instance()->Log(LogCat::Debug, LogLevel::Diag,
        "SetupVideo::checkChannelInput port[%d] channel[%d] state[%d]", port, channel, state);
    if (port != 0)
        return;
    const bool press = state != 0;
    const bool rgb = m_owner.supportsVideoRgb();
    if (repeatChannel(channel)) {
        if (press) {
            m_owner.startRepeat(channel);
            m_held = 1;
        } else {
            m_held = 0;
            m_owner.stopRepeat();
            if (m_video != nullptr)
                m_video->commitSlot(slot());
        }
        m_owner.setChannel(channel, state);
        return;
    }
    switch (channel) {
    case 71:
    case 1071:
        if (press && rgb) {
            hideSlotSelects();
            m_owner.detachPopup(c_rgbControls);
            m_owner.detachPopup(c_componentControls);
            m_owner.endSetup();
        }
        return;
    case 91:
        if (!press)
            flipVideoRgbPage(true);
        return;
    case 92:
    case 93:
    case 94:
    case 95:
        if (!press) {
            m_currentSlot = channel - 92;
            if (rgb)
                updateScreen();
            else
                flipVideoRgbPage(true);
        }
        return;
    case 96:
        m_owner.setChannel(channel, state);
        if (press)
            m_owner.endSetup();
        return;
    case 97:
    case 98:
    case 99:
    case 100:
        if (press)
            selectSlot(channel - 97);
        return;
    default:
        break;
    }
    if (m_video == nullptr)
        return;
    switch (channel) {
    case 109:
    case 110:
    case 111:
    case 112:
        m_owner.setChannel(channel, state);
        if (!press)
            return;
        m_video->runAction(slot(), channel);
        if (rgb) {
            if (channel == 109)
                m_owner.updateVideoWindows(true);
            updateScreen();
        }
        updateRgbControls(0, true);
        return;
    case 113:
    case 114:
    case 115:
        if (!press)
            return;
        m_video->toggleOption(slot(), channel);
        m_video->commitSlot(slot());
        updateRgbControls(channel, true);
        if (channel == 115)
            updateVideoControls(115, true);
        return;
    case 116:
        m_owner.setChannel(channel, state);
        if (press) {
            m_video->runAction(slot(), 116);
            updateRgbControls(0, true);
        }
        return;
    case 137:
    case 138:
        m_owner.setChannel(channel, state);
        if (press) {
            m_video->runAction(slot(), channel == 137 ? 111 : 112);
            updateVideoControls(0, true);
        }
        return;
    case 139:
        if (!press)
            return;
        if (!rgb) {
            m_video->runAction(slot(), 139);
            updateVideoControls(139, true);
        } else {
            m_owner.attachPopup(rgbInput() ? c_rgbControlsDraggable : c_videoControlsDraggable, c_rgbFullScreen);
        }
        return;
    case 140:
        if (press)
            m_owner.attachPopup(c_minimizedDraggable, c_rgbFullScreen);
        return;
    case 187:
        if (press) {
            m_video->runAction(slot(), 187);
            updateVideoControls(187, true);
        }
        return;
    case 592:
        if (press)
            m_video->setOption(slot(), 592, !m_video->getOption(slot(), 592));
        return;
    default:
        return;
    }
}

void SetupVideo::stepChannel(uint16_t channel)
{
    if (m_video == nullptr)
        return;
    // A group channel steps each of its adjustments, in table order.
    auto step = [&](const Adjustment& entry) {
        if (channel == entry.up || (entry.groupUp != 0 && channel == entry.groupUp))
            m_video->stepAdjustmentUp(slot(), entry.index);
        else if (channel == entry.down || (entry.groupDown != 0 && channel == entry.groupDown))
            m_video->stepAdjustmentDown(slot(), entry.index);
    };
    for (const Adjustment& adjustment : c_adjustments)
        step(adjustment);
    step(c_mode);
}

void SetupVideo::checkRepeatKey(uint16_t channel)
{
    // A held bargraph button lasts on the card every fourth tick, not only
    // at its release.
    if (m_held.load() != 0 && m_owner.repeatCount() % 4 == 0 && m_video != nullptr)
        m_video->commitSlot(slot());
    stepChannel(channel);
    if (channel >= 101 && channel <= 108)
        updateRgbControls(channel, true);
    else
        updateVideoControls(channel, true);
}

void SetupVideo::levelInput(uint16_t port, uint16_t level, uint8_t value)
{
    if (port != 0 || m_video == nullptr)
        return;
    const Adjustment* adjustment = findLevel(level);
    if (adjustment == nullptr)
        return;
    const uint8_t wanted
        = adjustment->raw ? value : fromPercent(value, m_video->getAdjustmentMax(slot(), adjustment->index));
    if (wanted == static_cast<uint8_t>(m_video->getAdjustment(slot(), adjustment->index)))
        return;
    m_video->setAdjustment(slot(), adjustment->index, wanted);
    m_commitPending = true;
    if (!m_owner.commitTimerRunning())
        m_owner.startCommitTimer(c_commitPeriodMs);
    // Without levels: the dragged bargraph is not sent back to the panel.
    if (adjustment->rgb())
        updateRgbControls(adjustment->up, false);
    else
        updateVideoControls(adjustment->up, false);
}

void SetupVideo::onCommitTimer()
{
    if (!m_commitPending.exchange(false)) {
        m_owner.stopCommitTimer();
        // A level that came in meanwhile found the timer still running: it
        // would never be committed.
        if (m_commitPending.load())
            m_owner.startCommitTimer(c_commitPeriodMs);
    }
    if (m_video != nullptr)
        m_video->commitSlot(slot());
}

void SetupVideo::sendAdjustment(const Adjustment& adjustment, bool sendLevel)
{
    const int value = m_video->getAdjustment(slot(), adjustment.index);
    text(adjustment.field, std::to_string(value).c_str());
    if (!sendLevel)
        return;
    m_owner.sendLevel(adjustment.level,
        adjustment.raw ? static_cast<uint8_t>(value)
                       : toPercent(value, m_video->getAdjustmentMax(slot(), adjustment.index)));
}

void SetupVideo::sendInputName()
{
    const int input = m_video->getInputType(slot());
    text(
        c_inputNameField, input >= 0 && input < m_owner.videoInputCount() ? m_owner.videoInputName(input) : GfString());
}

bool SetupVideo::rgbInput()
{
    const int input = m_video->getInputType(slot());
    return input == 4 || input == 6 || (input == 5 && m_video->getSlotType(slot()) == 2);
}

void SetupVideo::applyRgbControlsRule()
{
    if (rgbInput()) {
        m_owner.attachPopup(c_rgbControls, c_videoSetup);
        enable(192, true);
    } else {
        m_owner.detachPopup(c_rgbControls);
        m_owner.detachPopup(c_componentControls);
        enable(192, false);
    }
}

void SetupVideo::updateRgbControls(int id, bool sendLevels)
{
    if (!hasSlots())
        return;
    for (const Adjustment& adjustment : c_adjustments)
        if (adjustment.rgb() && adjustment.drivenBy(id))
            sendAdjustment(adjustment, sendLevels);
    if (id == 0 || id == 109) {
        sendInputName();
        if (m_owner.supportsVideoRgb())
            applyRgbControlsRule();
    }
    if (id == 0 || id == 110) {
        const int index = m_video->getSourceIndex(slot());
        text(c_sourceNameField,
            index >= 0 && index < m_video->getSourceCount(slot()) ? m_video->getSourceName(slot(), index) : GfString());
    }
    for (int option : { 113, 114, 115, 592 })
        if (id == 0 || id == option)
            m_owner.setChannel(static_cast<uint16_t>(option), m_video->getOption(slot(), option) ? 1 : 0);
}

void SetupVideo::updateVideoControls(int id, bool sendLevels)
{
    if (!hasSlots())
        return;
    for (const Adjustment& adjustment : c_adjustments)
        if (!adjustment.rgb() && adjustment.drivenBy(id))
            sendAdjustment(adjustment, sendLevels);
    if (c_mode.drivenBy(id)) {
        const int value = m_video->getAdjustment(slot(), c_mode.index);
        if (sendLevels)
            m_owner.sendLevel(c_mode.level, toPercent(value, m_video->getAdjustmentMax(slot(), c_mode.index)));
        const GfString mode = m_video->getModeName(slot(), value);
        storeText(m_firstText, mode, true);
        text(c_modeField, mode);
        if (id == 0)
            enable(c_modeField, m_video->isModeEnabled(slot()));
    }
    if (id == 0 || id == 139)
        m_owner.setChannel(139, m_video->getOption(slot(), 139) ? 1 : 0);
    if (id == 0 || id == 187)
        m_owner.sendLevel(c_rawLevel, static_cast<uint8_t>(m_video->getRawLevel(slot())));
    if (!m_owner.supportsVideoRgb())
        return;
    for (const Adjustment& adjustment : c_adjustments)
        if (adjustment.rgb() && (id == 0 || id == adjustment.up || id == adjustment.down))
            sendAdjustment(adjustment, sendLevels);
    if (id == 0 || id == 113) {
        m_owner.setChannel(113, m_video->getOption(slot(), 113) ? 1 : 0);
        if (id == 0)
            applyRgbControlsRule();
    }
    if (id == 0 || id == 115) {
        const bool on = m_video->getOption(slot(), 115);
        m_owner.setChannel(115, on ? 1 : 0);
        enable(190, on);
    }
}

bool SetupVideo::storeText(GfString& stored, const GfString& text, bool force)
{
    std::lock_guard<std::mutex> lock(m_textMutex);
    if (!force && stored == text)
        return false;
    stored = text;
    return true;
}

void SetupVideo::updateSlotNames(bool force)
{
    if (!hasSlots())
        return;
    const int type = m_video->getSlotType(slot());
    if (type < 1 || type > 3)
        return;
    const GfString name = m_video->getSlotName(slot());
    if (storeText(m_firstText, name, force))
        text(type == 2 && !m_owner.supportsVideoRgb() ? 192 : 182, name);
    if (type != 3)
        return;
    const GfString second = m_video->getSlotSubName(slot());
    if (storeText(m_secondText, second, force))
        text(189, second);
}

void SetupVideo::updateScreen()
{
    const int current = m_currentSlot.load();
    for (int n = 0; n < c_slots; ++n) {
        m_owner.setChannel(static_cast<uint16_t>(92 + n), n == current ? 1 : 0);
        m_owner.setChannel(static_cast<uint16_t>(97 + n), n == current ? 1 : 0);
        enable(static_cast<uint32_t>(171 + n), holdsCard(n));
    }
    if (!hasSlots())
        return;
    updateSlotNames(true);
    m_video->activateSlot(slot());
    m_owner.sendLevel(c_lvlVideoRgbSlot, slot());
    Logger::Instance()->Log(
        LogCat::Setup, LogLevel::Diag, "Send Level lvlVideoRgbSlot l=%d v=%d", c_lvlVideoRgbSlot, current);
    const bool rgb = m_owner.supportsVideoRgb();
    switch (m_video->getSlotType(slot())) {
    case 1:
        if (rgb) {
            m_owner.detachPopup(c_rgbControls);
            m_owner.detachPopup(c_componentControls);
            enable(191, true);
            enable(192, false);
        }
        text(181, m_video->getSlotTitle(slot()));
        updateRgbControls(0, true);
        break;
    case 2:
        if (rgb) {
            text(181, m_video->getSlotTitle(slot()));
            const int input = m_video->getInputType(slot());
            if (input == 4 || input == 5 || input == 6) {
                if (systemPageCurrent())
                    m_owner.attachPopup(c_rgbControls, c_videoSetup);
                enable(191, input == 5);
            }
            enable(192, true);
        } else {
            text(191, m_video->getSlotTitle(slot()));
        }
        text(205, m_video->getSlotDetails(slot()));
        updateVideoControls(0, true);
        break;
    case 3:
        text(181, m_video->getSlotTitle(slot()));
        updateRgbControls(0, true);
        break;
    default:
        break;
    }
    if (rgb)
        sendInputName();
    show(81, holdsCard(0));
    if (m_video->getSlotCount() == 2) {
        show(173, false);
        show(174, false);
    }
}

void SetupVideo::refreshSlot(int slot)
{
    if (slot != m_currentSlot.load())
        return;
    updateSlotNames(true);
    const int type = hasSlots() ? m_video->getSlotType(static_cast<uint8_t>(slot)) : 0;
    if (type == 1 || type == 3)
        updateRgbControls(0, true);
    else if (type == 2)
        updateVideoControls(0, true);
}

void SetupVideo::selectFirstSlot()
{
    int first = 0;
    const int count = m_video != nullptr ? m_video->getSlotCount() : 0;
    for (int n = 0; n < count && n < c_slots; ++n)
        if (holdsCard(n)) {
            first = n;
            break;
        }
    m_currentSlot = first;
    if (!m_owner.supportsVideoRgb())
        updateScreen();
}

void SetupVideo::flipVideoRgbPage(bool flag)
{
    Logger::Instance()->Log(
        LogCat::Setup, LogLevel::Diag, "SetupVideo::flipVideoRgbPage slot=%d ", m_currentSlot.load());
    if (!hasSlots())
        return;
    const int count = m_video->getSlotCount();
    int found = -1;
    for (int n = holdsCard(m_currentSlot.load()) ? m_currentSlot.load() : 0; n < count && n < c_slots; ++n)
        if (holdsCard(n)) {
            found = n;
            break;
        }
    if (found < 0)
        return;
    updateScreen();
    static const char* const c_pages[] = { nullptr, c_videoSetup, c_rgbSetup, c_streamingSetup };
    const int type = m_video->getSlotType(static_cast<uint8_t>(found));
    if (type >= 1 && type <= 3)
        m_owner.flipToPage(c_pages[type], flag);
}

void SetupVideo::flipQuillonVideoRgbPage(bool flag)
{
    Logger::Instance()->Log(
        LogCat::Setup, LogLevel::Diag, "SetupVideo::flipQuillonVideoRgbPage slot=%d ", m_currentSlot.load());
    if (!hasSlots() || (!holdsCard(m_currentSlot.load()) && !holdsCard(0)))
        return;
    updateScreen();
    m_owner.flipToPage(c_videoSetup, flag);
}
