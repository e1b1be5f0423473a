// The tool palette of an annotation view: its channels and levels on port 0,
// the feedback it shows, and the keyboards for the host's address and port.
#include "annotation/AnnotationView.h"

#include "base/nVariant.h"
#include "core/SetupInterface.h"
#include "event/ChannelDispatcher.h"
#include "event/LevelDispatcher.h"
#include "ui/panel/KeyboardRouter.h"
#include "ui/panel/PagePanelInterface.h"
#include "ui/views/ViewPanelInterface.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Picks which of the setup's popup names is wanted; without a setup interface popupName falls back
// to fixed names.
enum class SystemPopup { Keyboard, Keypad, VirtualKeyboard };

// The names the setup interface gives the system keyboards; the panel
// resolves "__" names to a project's own "_" popups as it shows them.
GfString popupName(SystemPopup popup, SetupInterface* setup)
{
    switch (popup) {
    case SystemPopup::Keyboard:
        return setup ? setup->getKeyboardPopupName() : GfString("__keyboard");
    case SystemPopup::Keypad:
        return setup ? setup->getKeypadPopupName() : GfString("__keypad");
    default:
        return setup ? setup->getVirtualKeyboardPopupName() : GfString("__keyboardVirtual");
    }
}

// Null when there is no view panel; both keyboard methods then do nothing.
KeyboardRouter* keyboard()
{
    ViewPanelInterface* panel = ViewPanelInterface::get();
    return panel != nullptr ? panel->textEntryRouter() : nullptr;
}

} // namespace

void AnnotationView::feedback(int channel, bool on)
{
    ChannelDispatcher::getInstance()->setChannel(0, uint16_t(channel), on ? 1 : 0, nullptr);
}

// The level travels as one byte, so values above 255 would lose their upper bits. The ranges
// levelInput accepts all fit.
void AnnotationView::publishLevel(uint16_t level, unsigned value)
{
    nVariant v;
    v.setUByte(static_cast<uint8_t>(value));
    LevelDispatcher::getInstance()->sendLevel(0, level, &v, nullptr);
}

// Commands run on press. Channels 361 to 369 and 375 to 377 light up just while held, so a release
// has nothing to do but clear their feedback; the feedback of mode, tool and style follows the
// stored state in publishToolbar instead.
void AnnotationView::annotationInput(int channel, bool pressed)
{
    if (!pressed) {
        if ((channel >= 361 && channel <= 369) || (channel >= 375 && channel <= 377))
            feedback(channel, false);
        return;
    }
    if ((channel >= 361 && channel <= 369) || (channel >= 375 && channel <= 377))
        feedback(channel, true);
    switch (channel) {
    case 360:
        // The controllers are switched right after the flag, so that touches move between drawing
        // and the video window together with the button's state.
        m_annotationMode = !m_annotationMode.load();
        syncControllers();
        publishToolbar();
        return;
    case 361:
        clearAnnotation();
        return;
    case 362:
        undoAnnotation();
        return;
    case 363:
        redoAnnotation();
        return;
    case 364:
        clearAll();
        return;
    case 365:
        undoAll();
        return;
    case 366:
        redoAll();
        return;
    case 367:
        flush();
        return;
    case 368:
        printAnnotation();
        return;
    case 369:
        saveAnnotation();
        return;
    case 370:
        showHostKeyboard();
        return;
    case 371:
        showPortKeyboard();
        return;
    case 375:
    case 376:
    case 377: {
        // The canvas numbers do not follow the channel order: 375 gives 0, 376 gives 2 and 377
        // gives 1.
        const unsigned canvas = channel == 375 ? 0 : channel == 376 ? 2 : 1;
        m_canvas = canvas;
        m_connection->setCanvas(canvas);
        return;
    }
    default:
        break;
    }
    // Style and tool are offsets into their channel range: 382 is style 2 and 395 is tool 5.
    // Channel 398 lies outside the row of eight tools and selects tool 6, as 396 does, but also
    // opens the virtual keyboard.
    if (channel >= 380 && channel <= 383) {
        m_penStyle = unsigned(channel - 380);
        m_connection->setPen(m_penColor.load(), m_penWidth.load(), m_penStyle.load());
        publishToolbar();
    } else if (channel >= 390 && channel <= 398) {
        m_tool = channel == 398 ? 6u : unsigned(channel - 390);
        m_connection->setMode(m_tool.load(), m_polygonSides.load());
        if (channel == 398)
            if (PagePanelInterface* panel = PagePanelInterface::get())
                panel->attachPopup(popupName(SystemPopup::VirtualKeyboard, m_setup.get()), "", true);
        publishToolbar();
    }
}

// A value outside its range is ignored as a whole: the setting, the host and the toolbar keep what
// they had. Accepted values end in publishToolbar, which refreshes the texts.
void AnnotationView::levelInput(int code, int value)
{
    switch (code) {
    case 100:
        if (value < 1 || value > 50)
            return;
        m_penWidth = unsigned(value);
        m_connection->setPen(m_penColor.load(), m_penWidth.load(), m_penStyle.load());
        break;
    case 101:
        if (value < 0 || value > 255)
            return;
        // At most one opacity line per 250 ms: the first at once, the last
        // of a burst at the next tick.
        if (!m_opacityPending.load())
            m_connection->setOpacity(unsigned(value));
        m_opacity = unsigned(value);
        m_opacityPending = true;
        // A running timer is left alone; restarting it on each level would push the tick back for
        // as long as a slider keeps moving.
        if (!isTimerRunning(c_opacityTimerId))
            timerStart(c_opacityMs, 0, c_opacityTimerId);
        break;
    case 102:
        if (value < 12 || value > 96)
            return;
        m_fontSize = unsigned(value);
        m_connection->setFontSize(m_fontSize.load());
        break;
    case 103:
        if (value < 3 || value > 12)
            return;
        m_polygonSides = unsigned(value);
        // With another tool the count is just stored, and goes out when tool 5 is chosen.
        if (m_tool.load() == 5)
            m_connection->setMode(5, m_polygonSides.load());
        break;
    default:
        return;
    }
    publishToolbar();
}

// Opacity goes out on two levels, 101 and 94, so both show the same value.
void AnnotationView::publishLevels()
{
    publishLevel(100, m_penWidth.load());
    publishLevel(101, m_opacity.load());
    publishLevel(94, m_opacity.load());
    publishLevel(102, m_fontSize.load());
    publishLevel(103, m_polygonSides.load());
}

// Rebuilds the whole toolbar from the stored settings, so callers need not say what changed.
// Without a panel the texts are skipped, but the channel feedback still goes out.
void AnnotationView::publishToolbar()
{
    ViewPanelInterface* panel = ViewPanelInterface::get();
    const struct {
        int address;
        unsigned value;
    } texts[] = { { 301, m_penWidth.load() }, { 302, m_opacity.load() }, { 303, m_fontSize.load() },
        { 304, m_polygonSides.load() } };
    for (const auto& t : texts) {
        char command[48];
        // Gives, for example, "^TXT-301,0,4" for pen width 4; even the largest unsigned value fits
        // the buffer.
        std::snprintf(command, sizeof command, "^TXT-%d,0,%u", t.address, t.value);
        if (panel != nullptr)
            panel->runCommand(GfString(command));
    }
    feedback(360, m_annotationMode.load());
    // Exactly the channel of the current tool is lit and the rest are cleared, so the buttons act
    // as one group. Tool 6 lights 396 here and 398 below.
    for (int tool = 0; tool < 8; ++tool)
        feedback(390 + tool, m_tool.load() == unsigned(tool));
    feedback(398, m_tool.load() == 6);
    for (int style = 0; style < 4; ++style)
        feedback(380 + style, m_penStyle.load() == unsigned(style));
    showColor(m_opacity.load());
}

// The callback has no captures, so the view travels as the owner pointer. It is passed as an
// AnnotationView and must be cast back to that same type, because with several base classes a base
// pointer may have another address.
void AnnotationView::showHostKeyboard()
{
    if (KeyboardRouter* router = keyboard())
        router->showKeyboard(
            popupName(SystemPopup::Keyboard, m_setup.get()), m_host.c_str(), "Penmark Host", this,
            [](void* owner, const char* text) {
                // Null text becomes an empty host, which the connection does not try to open.
                static_cast<AnnotationView*>(owner)->setHost(GfString(text != nullptr ? text : ""));
            },
            nullptr);
}

void AnnotationView::showPortKeyboard()
{
    if (KeyboardRouter* router = keyboard()) {
        const std::string port = std::to_string(m_port.load());
        router->showKeyboard(
            popupName(SystemPopup::Keypad, m_setup.get()), port.c_str(), "Penmark Port", this,
            [](void* owner, const char* text) {
                // Text that does not start with a number gives 0, a port the connection does not
                // open. Larger numbers are cut to 16 bits: 70000 becomes 4464.
                const long value = text != nullptr ? std::strtol(text, nullptr, 10) : 0;
                static_cast<AnnotationView*>(owner)->setPort(unsigned(value) & 0xFFFF);
            },
            nullptr);
    }
}
