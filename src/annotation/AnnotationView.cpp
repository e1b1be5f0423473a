/*
 * Keeps the drawing settings in atomics and passes each change on three ways: to the host through
 * the connection, to the palette through the publish methods, and to the colour picker if there is
 * one. Gaining the focus makes the view active and connects; losing it disables the link. Lines
 * sent while the link is down are lost, so when the connection comes up it calls sendSettings,
 * which sends stored values again. Touches reach the drawing controller, while keys and channels
 * become text or palette commands.
 */
#include "annotation/AnnotationView.h"

#include "annotation/Annotation.h"
#include "annotation/AnnotationController.h"
#include "base/Logger.h"
#include "event/KeyboardEvent.h"
#include "ui/controllers/FocusController.h"
#include "ui/controllers/VideoWindowInputController.h"
#include "ui/widgets/ModelPanelInterface.h"

AnnotationView::AnnotationView(Annotation* model, View* parent, ServiceRef<SetupInterface> setup, TimerManager& timers)
    : ButtonView(model, parent)
    , TimerInterface(timers)
    , m_annotationMode(model->allowsAnnotation())
    , m_model(model)
    , m_setup(setup)
    , m_connection(std::make_unique<AnnotationConnection>(this, timers))
    , m_host(model->getHost())
    , m_port(model->getPort())
    , m_colorPicker(model->makeColorPicker())
{
}

AnnotationView::~AnnotationView()
{
    // The opacity tick sends through m_connection, so it has to stop before the link is released.
    timerStopAll();
    // The link first: its timer may still call back into this view.
    m_connection.reset();
}

void AnnotationView::updateGeometry()
{
    ButtonView::updateGeometry();
    if (m_focusController)
        m_focusController->setRect(getClientRect());
    if (m_annotationController)
        m_annotationController->setRect(getClientRect());
}

// Can run again on a live view: existing controllers are kept, and the drawing controller is
// dropped or made as the model's permission changes.
void AnnotationView::createControllers()
{
    if (!m_focusController)
        m_focusController = std::make_shared<FocusController>(m_model);
    if (!m_model->allowsAnnotation())
        m_annotationController.reset();
    else if (!m_annotationController)
        m_annotationController = std::make_shared<AnnotationController>(m_model, m_connection.get());
    ButtonView::createControllers();
}

// Each controller is held by a local shared_ptr, so it outlives its own event even if
// createControllers drops it meanwhile.
void AnnotationView::dispatchToControllers(MouseEvent* event)
{
    if (std::shared_ptr<FocusController> focus = m_focusController)
        focus->handleMouseEvent(event);
    if (std::shared_ptr<AnnotationController> drawing = m_annotationController)
        drawing->handleMouseEvent(event);
    ButtonView::dispatchToControllers(event);
}

bool AnnotationView::setOnScreenWithMedia(bool on, bool mediaAllowed)
{
    resetColorPicker();
    return ButtonView::setOnScreenWithMedia(on, mediaAllowed);
}

void AnnotationView::resetColorPicker()
{
    if (m_colorPicker)
        m_colorPicker->setDefaultColor();
}

// Replaces the alpha byte only: pen colour 0xFF112233 with opacity 128 shows as 0x80112233. The
// stored pen colour stays as it is.
void AnnotationView::showColor(unsigned opacity)
{
    if (m_colorPicker)
        m_colorPicker->setColor((m_penColor.load() & 0x00FFFFFFu) | ((opacity & 0xFFu) << 24));
}

// Focus on a view that is hidden, disabled or not allowed to annotate counts as no focus. The
// exchange returns the former state, so repeated calls with the same outcome neither reconnect nor
// disable again.
void AnnotationView::setFocus(bool gained)
{
    const bool active = gained && usable() && m_model->allowsAnnotation();
    if (active == m_active.exchange(active))
        return;
    if (active)
        connectHost();
    else
        disableLink();
}

bool AnnotationView::canTakeFocus() const
{
    return isVisible() && isEnabled();
}

// Sorts channels by range: 322 opens the host keyboard on press, 360 to 399 go to the palette and
// 201 to 239 are text keys. Others are ignored.
void AnnotationView::userInput(int channel, int state, const GfString& text)
{
    if (!isVisible() || !isEnabled())
        return;
    if (channel >= 311 && channel <= 329) {
        if (channel == 322 && state != 0)
            showHostKeyboard();
    } else if (channel >= 360 && channel <= 399) {
        annotationInput(channel, state != 0);
    } else if (channel >= 201 && channel <= 239) {
        textInput(channel, state != 0, text);
    }
}

void AnnotationView::userInputKey(KeyboardEvent& key, int state)
{
    if (isVisible() && isEnabled())
        keyInput(int(key.getKeyCode()), key.getCharacter(), state != 0);
}

void AnnotationView::colorInput(int code, uint32_t colour)
{
    if (code != 192 && code != 193)
        return;
    m_penColor = colour;
    m_connection->setPen(colour, m_penWidth.load(), m_penStyle.load());
}

// Second half of the opacity throttle in levelInput. For levels 10, 20 and 30 in one burst, 10
// goes out at once and this tick sends 30; the next tick finds nothing pending and stops the
// timer.
void AnnotationView::timerDone(int id)
{
    if (id != c_opacityTimerId)
        return;
    if (m_opacityPending.exchange(false))
        m_connection->setOpacity(m_opacity.load());
    else
        timerStop(c_opacityTimerId);
}

// Acts on key-down only. Printable ASCII goes out as it is; key codes 14 and 28 become backspace
// (8) and carriage return (13).
void AnnotationView::keyInput(int keyCode, int character, bool down)
{
    if (!m_annotationMode.load() || !down)
        return;
    if (character >= 32 && character <= 126)
        m_connection->sendText(unsigned(character));
    else if (keyCode == 14)
        m_connection->sendText(8);
    else if (keyCode == 28)
        m_connection->sendText(13);
}

// Characters go out on release, while the key's feedback follows both press and release. Channel
// 201 has no feedback; it brings its character in the text.
void AnnotationView::textInput(int channel, bool pressed, const GfString& text)
{
    if (!m_annotationMode.load())
        return;
    if (channel != 201)
        feedback(channel, pressed);
    if (pressed)
        return;
    switch (channel) {
    case 201:
        // The cast keeps a byte above 127 from being sign-extended into a large number. Empty text
        // sends nothing.
        if (!text.empty())
            m_connection->sendText(static_cast<unsigned char>(text[0]));
        break;
    case 202:
        m_connection->sendText(32);
        break;
    case 203:
        m_connection->sendText(13);
        break;
    case 208:
        m_connection->sendText(8);
        break;
    default:
        Logger::Instance()->Log(LogCat::Desktop, LogLevel::Warn, "VirtualPcView::textInput Default %d %s", channel, "");
        break;
    }
}

void AnnotationView::syncControllers()
{
    // Touches either draw or reach the video window beneath, never both.
    const bool drawing = m_annotationMode.load();
    if (std::shared_ptr<VideoWindowInputController> video = getControllers().videoWindowInput)
        video->setEnabled(!drawing);
    if (std::shared_ptr<AnnotationController> controller = m_annotationController)
        controller->setEnabled(drawing);
}

// Without the focus nothing is opened; a new address then waits in m_host and m_port for the next
// activation.
void AnnotationView::connectHost()
{
    if (!m_active.load())
        return;
    m_connection->connect(m_host, m_port.load());
    if (m_colorPicker)
        m_colorPicker->setColor(m_penColor.load());
    publishLevels();
    publishToolbar();
    syncControllers();
}

// Called by the connection from its timer tick once the socket is up. startAnnotation comes first
// because it also sets the area that pen points are clamped to.
void AnnotationView::sendSettings()
{
    const GfRect rect = drawingRect();
    // The rectangle's edges are inclusive: left 10 and right 409 make a width of 400.
    m_connection->startAnnotation(rect.right + 1 - rect.left, rect.bottom + 1 - rect.top);
    m_connection->setOpacity(m_opacity.load());
    m_connection->setPen(m_penColor.load(), m_penWidth.load(), m_penStyle.load());
    m_connection->setFontSize(m_fontSize.load());
    m_connection->setMode(m_tool.load(), m_polygonSides.load());
}

GfRect AnnotationView::drawingRect() const
{
    return m_model->getRect();
}

void AnnotationView::takeFocus()
{
    if (ModelPanelInterface* panel = ModelPanelInterface::get(); panel != nullptr && m_model->getParent() != nullptr)
        panel->setInputFocus(m_model->getParent(), m_model);
}

// An active view reconnects at once with the new address; the focus request then covers a view
// that was not active.
void AnnotationView::afterAddressChange()
{
    if (!settable())
        return;
    connectHost();
    takeFocus();
}

// The address is stored even when the view is not settable, so it is not lost, only unused until a
// later connect.
void AnnotationView::setHost(const GfString& host)
{
    m_host = host;
    afterAddressChange();
}

void AnnotationView::setPort(unsigned port)
{
    m_port = port & 0xFFFF;
    afterAddressChange();
}

void AnnotationView::disableLink()
{
    m_connection->disable();
}

void AnnotationView::setPenStyle(unsigned style)
{
    if (!settable())
        return;
    m_penStyle = style;
    m_connection->setPen(m_penColor.load(), m_penWidth.load(), style);
    publishToolbar();
}

void AnnotationView::setCanvas(unsigned canvas)
{
    if (!settable())
        return;
    m_canvas = canvas;
    m_connection->setCanvas(canvas);
    publishToolbar();
}

void AnnotationView::setPenWidth(unsigned width)
{
    if (!settable())
        return;
    m_penWidth = width;
    m_connection->setPen(m_penColor.load(), width, m_penStyle.load());
    publishToolbar();
    publishLevel(100, width);
}

// The picker first gets the colour with its own alpha; publishToolbar then shows it again with the
// alpha taken from m_opacity.
void AnnotationView::setPenColor(GfRgb colour)
{
    if (!settable())
        return;
    m_penColor = colour;
    m_connection->setPen(colour, m_penWidth.load(), m_penStyle.load());
    if (m_colorPicker)
        m_colorPicker->setColor(colour);
    publishToolbar();
}

void AnnotationView::setPenOpacity(unsigned value)
{
    if (!settable())
        return;
    Logger::Instance()->Print("AnnotationView::setPenOpacity %d", static_cast<int>(value));
    showColor(value);
    // Set before the levels are published, so that a level coming back to levelInput does not send
    // a line at once but leaves it to the timer.
    m_opacityPending = true;
    m_opacity = value;
    // Levels 101 and 94 come back through the palette path while this view
    // holds the focus, and that starts the opacity timer.
    publishLevel(101, value);
    publishLevel(94, value);
    publishToolbar();
}

void AnnotationView::setTool(unsigned tool, unsigned sides)
{
    if (!settable())
        return;
    m_tool = tool;
    m_polygonSides = sides;
    m_connection->setMode(tool, sides);
    // The side count matters to tool 5 alone, so its level is left untouched for other tools.
    if (tool == 5)
        publishLevel(103, sides);
    publishToolbar();
}

void AnnotationView::setFontSize(unsigned size)
{
    if (!settable())
        return;
    m_fontSize = size;
    m_connection->setFontSize(size);
    publishToolbar();
    publishLevel(102, size);
}

// Selects tool 6 first, so the host has the mode before the characters arrive. A backslash
// followed by n sends 13, a backslash before another character sends that character, and a lone
// backslash at the end is dropped: a, backslash, n, b goes out as 97, 13, 98.
void AnnotationView::typeText(const GfWideString& text)
{
    if (!m_annotationMode.load())
        return;
    setTool(6, 0);
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned c = unsigned(text[i]);
        if (c == '\\') {
            if (++i == text.size())
                break;
            c = text[i] == 'n' ? 13 : unsigned(text[i]);
        }
        m_connection->sendText(c);
    }
}
