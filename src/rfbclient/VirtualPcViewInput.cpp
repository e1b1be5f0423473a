// The virtual-PC view's input: keys and on-screen keyboard codes as key
// events, touches as pointer events (VirtualPcController), and the control
// channels 311 to 329 of port 0 that log on and off and pan the picture.
#include "rfbclient/VirtualPcView.h"

#include "base/Logger.h"
#include "event/ChannelDispatcher.h"
#include "event/KeyboardEvent.h"
#include "rfbclient/RfbBuffer.h"
#include "rfbclient/RfbProto.h"
#include "rfbclient/VirtualPc.h"
#include "rfbclient/VirtualPcController.h"
#include "rfbclient/VirtualPcKeys.h"
#include "rfbclient/VpcManager.h"
#include "ui/controllers/FocusController.h"

#include <algorithm>

// May run more than once: existing controllers are kept. The focus controller is made only if a
// layer is attached at that time. syncControllers comes last, so that a new pointer controller
// starts with the enabled state that fits the drawing mode.
void VirtualPcView::createControllers()
{
    if (!m_controller)
        m_controller = std::make_shared<VirtualPcController>(m_model, this);
    if (!m_focusController && m_annotation.load() != nullptr)
        m_focusController = std::make_shared<FocusController>(m_model);
    ButtonView::createControllers();
    syncControllers();
}

void VirtualPcView::updateGeometry()
{
    ButtonView::updateGeometry();
    if (m_controller)
        m_controller->setRect(getClientRect());
    if (m_focusController)
        m_focusController->setRect(getClientRect());
    if (AnnotationLayer* layer = m_annotation.load())
        layer->updateGeometry(getClientRect());
}

void VirtualPcView::dispatchToControllers(MouseEvent* event)
{
    // The local shared pointers keep each controller alive until its handler returns, even if the
    // member is reset during the event. The focus controller goes first, so a press can move the
    // focus before the others act on it.
    if (std::shared_ptr<FocusController> focus = m_focusController)
        focus->handleMouseEvent(event);
    // Each is enabled only while the other is not (syncControllers).
    if (std::shared_ptr<VirtualPcController> controller = m_controller)
        controller->handleMouseEvent(event);
    if (AnnotationLayer* layer = m_annotation.load())
        layer->dispatchToControllers(event);
    ButtonView::dispatchToControllers(event);
}

bool VirtualPcView::canTakeFocus() const
{
    return isVisible() && isEnabled();
}

void VirtualPcView::sendPointer(uint8_t mask, const GfPoint& remote)
{
    VpcManager* manager = VpcManager::get();
    if (manager == nullptr)
        return;
    // Queued whatever the state: the transport drops it while not connected.
    VpcBufferLock held(manager, getHost(), m_vpcPort.load());
    // Coordinates are limited to the 16 bits the event carries: -3 is sent as 0 and 70000 as
    // 65535, where a plain cast would wrap round to the other side of the desktop.
    if (RfbBuffer* buffer = held.get())
        buffer->proto()->sendPointerEvent(
            mask, uint16_t(std::clamp(remote.x, 0, 0xFFFF)), uint16_t(std::clamp(remote.y, 0, 0xFFFF)));
}

// The answer describes the moment of the call, since the state may change once the buffer lock is
// gone. sendKey therefore tests the state again under its own lock.
bool VirtualPcView::connected()
{
    VpcManager* manager = VpcManager::get();
    if (manager == nullptr)
        return false;
    VpcBufferLock held(manager, getHost(), m_vpcPort.load());
    RfbBuffer* buffer = held.get();
    return buffer != nullptr && buffer->state() == RfbBuffer::c_stateConnected;
}

void VirtualPcView::sendKey(bool down, uint32_t symbol)
{
    VpcManager* manager = VpcManager::get();
    if (manager == nullptr)
        return;
    VpcBufferLock held(manager, getHost(), m_vpcPort.load());
    RfbBuffer* buffer = held.get();
    if (buffer != nullptr && buffer->state() == RfbBuffer::c_stateConnected)
        buffer->proto()->sendKeyEvent(down, symbol);
}

void VirtualPcView::userInputKey(KeyboardEvent& key, int state)
{
    if (!isVisible() || !isEnabled())
        return;
    keyInput(int(key.getKeyCode()), key.getCharacter(), state != 0);
}

void VirtualPcView::keyInput(int keyCode, int character, bool down)
{
    // The order decides who gets the key: an open entry keyboard first, then the annotation layer
    // while drawing is on, and the remote desktop last.
    if (entryOpen())
        return;
    if (AnnotationLayer* layer = annotating()) {
        layer->keyInput(keyCode, character, down);
        return;
    }
    // Such a character needs two symbols. Both go out with the same down flag, so press and
    // release stay paired for each of them.
    if (const uint32_t companion = VirtualPcKeys::companionOfCharacter(character)) {
        sendKey(down, uint32_t(character));
        sendKey(down, companion);
        return;
    }
    // The key code takes precedence; the character is the fallback for keys that the table does
    // not know.
    uint32_t symbol = VirtualPcKeys::symbolOfKeyCode(keyCode);
    // A key without a character of its own (a bare modifier of the layout)
    // has nothing to send.
    if (symbol == 0 && character != KeyboardEvent::c_noCharacter && character != 0)
        symbol = uint32_t(character);
    if (symbol != 0)
        sendKey(down, symbol);
}

void VirtualPcView::userInput(int channel, int state, const GfString& text)
{
    if (!isVisible() || !isEnabled())
        return;
    // The three ranges do not overlap, and a channel outside them is ignored. Annotation channels
    // reach the layer even while drawing is off, unlike keys and text, which go through
    // annotating().
    if (channel >= c_firstControlChannel && channel <= c_lastControlChannel)
        controlInput(channel, state != 0);
    else if (channel >= 201 && channel <= 239)
        textInput(channel, state != 0, text);
    else if (channel >= 360 && channel <= 399)
        if (AnnotationLayer* layer = m_annotation.load())
            layer->annotationInput(channel, state != 0);
}

void VirtualPcView::colorInput(int code, uint32_t colour)
{
    if (AnnotationLayer* layer = m_annotation.load())
        layer->colorInput(code, colour);
}

void VirtualPcView::levelInput(int code, int value)
{
    if (AnnotationLayer* layer = m_annotation.load())
        layer->levelInput(code, value);
}

void VirtualPcView::textInput(int code, bool down, const GfString& text)
{
    // The keys of this view's own password, host or port entry.
    if (entryOpen())
        return;
    if (AnnotationLayer* layer = annotating()) {
        layer->textInput(code, down, text);
        return;
    }
    // Neither a key nor its feedback without a desktop to take it.
    if (!connected())
        return;
    // Code 201 carries its character in the text, and just the first byte is sent: "a" goes out as
    // 97. An empty text sends nothing. The other codes are looked up as keypad keys and get
    // feedback even when no symbol is found.
    if (code == 201) {
        if (!text.empty())
            sendKey(down, uint32_t(static_cast<unsigned char>(text[0])));
        return;
    }
    feedback(code, down);
    if (const uint32_t symbol = VirtualPcKeys::symbolOfKeypadCode(code))
        sendKey(down, symbol);
    else
        Logger::Instance()->Log(LogCat::Desktop, LogLevel::Warn, "VirtualPcView::textInput Default %d", code);
}

void VirtualPcView::feedback(int channel, bool on)
{
    ChannelDispatcher::getInstance()->setChannel(0, uint16_t(channel), on ? 1 : 0, nullptr);
}

void VirtualPcView::controlInput(int channel, bool pushed)
{
    // One copy of the frame serves both limits. With a frame 1600 wide in a view 400 wide, maxX is
    // 1200 and a step is 80; a picture smaller than the view has a limit of 0.
    const GfRect frame = scaledFrame();
    const int maxX = std::max(0, frame.width() - width());
    const int maxY = std::max(0, frame.height() - height());
    const int stepX = width() / 5;
    const int stepY = height() / 5;
    switch (channel) {
    case 311:
    case 312:
        if (pushed) {
            if (channel == 311)
                logoff();
            else
                logon();
        }
        feedback(channel, pushed);
        return;
    case 313:
    case 314:
    case 315:
    case 316:
        // The press takes the first step and starts the repeat, the release ends it. 313 and 314
        // move left and right, 315 and 316 up and down, by a fifth of the view.
        if (pushed) {
            const int x = channel == 313 ? -stepX : channel == 314 ? stepX : 0;
            const int y = channel == 315 ? -stepY : channel == 316 ? stepY : 0;
            startPan(x, y, true);
        } else {
            timerStop(c_panTimerId);
        }
        feedback(channel, pushed);
        return;
    case 317:
    case 318:
    case 319:
    case 320:
        // A jump to a corner: 317 top left, 318 top right, 319 bottom left, 320 bottom right. The
        // full limit is enough from any offset because panStep clamps the sum: 500 + 1200 stops at
        // 1200.
        if (pushed) {
            const int x = channel == 317 || channel == 319 ? -maxX : maxX;
            const int y = channel == 317 || channel == 318 ? -maxY : maxY;
            startPan(x, y, false);
        }
        feedback(channel, pushed);
        return;
    case 321:
    case 322:
    case 323:
        if (pushed) {
            if (channel == 321)
                showPasswordKeyboard();
            else if (channel == 322)
                showHostKeyboard();
            else
                showPortKeypad();
        } else if (channel == 323) {
            Logger::Instance()->Log(
                LogCat::Desktop, LogLevel::Diag, "VirtualPcView::userInput Default %d %d", channel, 0);
        } else {
            feedback(channel, false);
        }
        return;
    default:
        Logger::Instance()->Log(
            LogCat::Desktop, LogLevel::Diag, "VirtualPcView::userInput Default %d %d", channel, pushed ? 1 : 0);
        return;
    }
}

// The steps are stored first, as panStep and later timerDone read them from the members. A held
// direction moves at once, again after 750 ms and then at intervals of 250 ms. A corner jump stops
// the timer, so a direction still held does not move the picture out of the corner.
void VirtualPcView::startPan(int stepX, int stepY, bool repeat)
{
    m_panStepX = stepX;
    m_panStepY = stepY;
    panStep();
    if (repeat)
        timerStart(c_panFirstMs, 1, c_panTimerId);
    else
        timerStop(c_panTimerId);
}

// Moves by the stored step within the limits: from 1150 with step 80 and limit 1200 the offset
// becomes 1200, and the next call returns false. Without a connection the offset stays as it is.
bool VirtualPcView::panStep()
{
    if (!connected())
        return false;
    const GfRect frame = scaledFrame();
    const int maxX = std::max(0, frame.width() - width());
    const int maxY = std::max(0, frame.height() - height());
    const int x = std::clamp(m_panX.load() + m_panStepX.load(), 0, maxX);
    const int y = std::clamp(m_panY.load() + m_panStepY.load(), 0, maxY);
    if (x == m_panX.load() && y == m_panY.load())
        return false;
    m_panX = x;
    m_panY = y;
    invalidate();
    return true;
}

void VirtualPcView::timerDone(int id)
{
    if (id != c_panTimerId)
        return;
    panStep();
    // Started again even when the step changed nothing, so the repeat runs until the key's release
    // or a corner jump stops it.
    timerStart(c_panRepeatMs, 1, c_panTimerId);
}
