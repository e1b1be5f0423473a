/*
 * Keeps the login and the picture of one remote desktop in step with the button's visibility and
 * settings. A change of visibility, host, password or port leads to logon or logoff, which hand
 * copies of the settings to VpcManager. Callbacks from the frame buffer work out what has changed
 * and invalidate it; draw later looks the buffer up again by host and port and paints the picture
 * or a status text. Where both locks are needed, the model mutex comes before the buffer lock:
 * draw nests them in that order, and the other paths release the model mutex before they lock a
 * buffer.
 */
#include "rfbclient/VirtualPcView.h"

#include "base/Logger.h"
#include "graphics/GfImage.h"
#include "graphics/GfPainter.h"
#include "resources/FontList.h"
#include "rfbclient/RfbBuffer.h"
#include "rfbclient/VirtualPc.h"
#include "rfbclient/VpcManager.h"
#include "ui/widgets/ModelPanelInterface.h"
#include "ui/widgets/State.h"

#include <algorithm>

namespace {

constexpr uint32_t c_statusLayout = 0x44;
// Longer than one manager cycle, in which an idle removed entry goes.
constexpr long c_removedWaitMs = 3 * VpcManager::c_cycleMs;

// The limits are exclusive: a width of 198 gives font 20, 199 gives 23 and 399 gives 26.
uint32_t statusFont(int width)
{
    if (width < 199)
        return 20;
    if (width < 399)
        return 23;
    return 26;
}

} // namespace

VirtualPcView::VirtualPcView(VirtualPc* model, View* parent, TimerManager& timers)
    : ButtonView(model, parent)
    , TimerInterface(timers)
    , m_model(model)
    , m_vpcHost(model->getHost())
    , m_vpcPassword(model->getPassword())
    , m_vpcPort(model->getPort())
    , m_annotation(model->annotationLayer())
{
    rfbStateChanged(nullptr, RfbBuffer::c_stateNone);
    if (AnnotationLayer* layer = m_annotation.load())
        layer->attach(this);
}

VirtualPcView::~VirtualPcView()
{
    // The layer lets go of this view first and the timers stop next, so neither calls into a view
    // that is half destroyed.
    detachAnnotation();
    timerStopAll();
    // The buffer keeps a plain pointer to the view attached last.
    if (VpcManager* manager = VpcManager::get()) {
        // The host is copied before the buffer lock is taken, so the model mutex is not requested
        // while that lock is held.
        const GfString host = getHost();
        VpcBufferLock held(manager, host, m_vpcPort.load());
        if (RfbBuffer* buffer = held.get())
            buffer->detachView(this);
    }
}

void VirtualPcView::detachAnnotation()
{
    // The exchange lets just one caller see the layer, so a second call, such as the destructor's
    // after the model has already detached it, does nothing.
    if (AnnotationLayer* layer = m_annotation.exchange(nullptr))
        layer->attach(nullptr);
}

AnnotationLayer* VirtualPcView::annotating() const
{
    AnnotationLayer* layer = m_annotation.load();
    return layer != nullptr && layer->annotationMode() ? layer : nullptr;
}

void VirtualPcView::takeSurfaceFocus()
{
    if (ModelPanelInterface* panel = ModelPanelInterface::get(); panel != nullptr && m_model->getParent() != nullptr)
        panel->setInputFocus(m_model->getParent(), m_model);
}

GfString VirtualPcView::getHost() const
{
    ModelLock lock(*m_model);
    return m_vpcHost;
}

void VirtualPcView::logon()
{
    GfString host;
    GfString password;
    {
        // Both strings are copied under one lock, so host and password belong together, and the
        // mutex is free again before the manager is called.
        ModelLock lock(*m_model);
        host = m_vpcHost;
        password = m_vpcPassword;
    }
    const uint16_t port = m_vpcPort.load();
    Logger::Instance()->Log(LogCat::Desktop, LogLevel::Diag, "VirtualPcView::logon %s", host.c_str());
    if (!isVisible() || !isOnScreen() || !isEnabled() || host.empty() || port == 0)
        return;
    VpcManager* manager = VpcManager::get();
    if (manager == nullptr)
        return;
    // Refused while the manager has an entry for this host and port that is not being removed. A
    // repeated logon therefore leaves a running connection as it is.
    if (!manager->canLogon(host, port)) {
        Logger::Instance()->Log(
            LogCat::Desktop, LogLevel::Warn, "VirtualPcView::logon %s is not allowed", host.c_str());
        return;
    }
    if (Model* page = m_model->getParent())
        ModelPanelInterface::get()->setInputFocus(page, m_model);
    manager->connectRfb(host, port, password, m_model->getColourDepth(), m_model->getCompress(), this);
}

// Asks the manager to remove the entry for the current host and port, so callers that change
// either must call this before they store the new value. The caller is held up for a moment,
// because removeRfb sleeps. A disabled view requests no removal.
void VirtualPcView::logoff()
{
    const GfString host = getHost();
    Logger::Instance()->Log(LogCat::Desktop, LogLevel::Diag, "VirtualPcView::logoff %s", host.c_str());
    if (isEnabled()) {
        if (VpcManager* manager = VpcManager::get())
            manager->removeRfb(host, m_vpcPort.load());
        invalidate();
    }
    // A password entered at run time lasts until here; the next logon starts from the model's own.
    // setPassword therefore stores its new value after its logoff, not before.
    ModelLock lock(*m_model);
    m_vpcPassword = m_model->getPassword();
}

void VirtualPcView::setHost(const GfString& host)
{
    Logger::Instance()->Log(LogCat::Desktop, LogLevel::Diag, "VirtualPcView::set Host [%s]", host.c_str());
    // Another host also logs the old one off: its entry would otherwise stay
    // active, connected and retried, with no view left to remove it.
    if (host.empty() || host != getHost())
        logoff();
    {
        ModelLock lock(*m_model);
        m_vpcHost = host;
    }
    if (!host.empty())
        logon();
}

void VirtualPcView::setPassword(const GfString& password)
{
    Logger::Instance()->Log(LogCat::Desktop, LogLevel::Diag, "VirtualPcView::setPassword");
    if (password.empty())
        logoff();
    {
        ModelLock lock(*m_model);
        m_vpcPassword = password;
    }
    if (!password.empty())
        logon();
}

void VirtualPcView::setPort(uint16_t port)
{
    Logger::Instance()->Log(LogCat::Desktop, LogLevel::Diag, "VirtualPcView::set Port %d", static_cast<int>(port));
    // Mirrors the test in logoff, which calls removeRfb for an enabled view and not for a disabled
    // one.
    const bool removing = isEnabled();
    logoff();
    m_vpcPort.store(port);
    // Only a logoff that asked for a removal has a signal due; bounded, so a
    // signal already taken by another view cannot stall the caller.
    if (removing)
        if (VpcManager* manager = VpcManager::get())
            manager->waitEntryRemoved(c_removedWaitMs);
    logon();
}

bool VirtualPcView::setOnScreenWithMedia(bool on, bool mediaAllowed)
{
    // Read before the base class handles the change, so that a call repeating the current value
    // neither logs on nor off. logon tests isOnScreen and so has to follow the base call.
    const bool was = isOnScreen();
    if (AnnotationLayer* layer = m_annotation.load())
        layer->setOnScreen(on);
    const bool answer = ButtonView::setOnScreenWithMedia(on, mediaAllowed);
    if (was != on) {
        if (!on) {
            // This also covers a disabled view, whose logoff removes nothing: the entry becomes
            // inactive here, and the manager's countdown deletes it later.
            if (VpcManager* manager = VpcManager::get())
                manager->disconnectRfb(getHost(), m_vpcPort.load());
            logoff();
        } else {
            logon();
        }
    }
    ModelLock lock(*m_model);
    m_vpcPassword = m_model->getPassword();
    return answer;
}

void VirtualPcView::rfbStateChanged(RfbBuffer* buffer, int state)
{
    (void)buffer;
    // m_shownState is the state last turned into status text by drawStatus; a report of that same
    // state needs no redraw.
    if (state != m_shownState.load())
        invalidate();
}

void VirtualPcView::rfbAreaChanged(RfbBuffer* buffer, const GfRect& area)
{
    // The picture may have changed size with a new connection.
    calcScale(buffer);
    const GfRect screen = mapToScreen(area);
    if (!screen.isEmpty())
        invalidateRect(screen);
}

// Takes the smaller of the two ratios, so the whole picture fits and keeps its proportions. A
// 1600x900 picture in a 400x300 view gives sx 64 and sy 85, hence scale 64 (a quarter) and a frame
// of 0, 0, 400, 225. An empty picture skips the division and keeps scale 256.
void VirtualPcView::calcScale(RfbBuffer* buffer)
{
    const int w = buffer->width();
    const int h = buffer->height();
    GfRect frame { 0, 0, w - 1, h - 1 };
    GfFixed scale = c_scaleOne;
    if (m_model->getScaleToFit() && w != 0 && h != 0) {
        const GfFixed sx = static_cast<GfFixed>((int64_t(width()) * 256) / w);
        const GfFixed sy = static_cast<GfFixed>((int64_t(height()) * 256) / h);
        scale = std::min({ sx, sy, c_scaleOne });
    }
    // A view too small for even one remote pixel per screen pixel in 8.8
    // still shows something rather than dividing by zero later.
    scale = std::max<GfFixed>(scale, 1);
    if (scale < c_scaleOne)
        frame = GfRect { 0, 0, (((w - 1) * scale) >> 8) + 1, (((h - 1) * scale) >> 8) + 1 };
    // The four coordinates are replaced under the lock that scaledFrame takes, so a reader gets a
    // frame from one calculation and not a mixture of two.
    std::lock_guard<std::mutex> lock(m_frameLock);
    m_scale.store(scale);
    m_scaledFrame = frame;
}

GfRect VirtualPcView::scaledFrame() const
{
    std::lock_guard<std::mutex> lock(m_frameLock);
    return m_scaledFrame;
}

// Scales, widens by a pixel on each side against rounding, subtracts the pan offset, clips to the
// view and last adds the view's position. At scale 64 without panning, remote columns 100 to 199
// become 25 to 50, then 24 to 51. An area outside the view ends with its right below its left or
// its bottom below its top, which the isEmpty test in rfbAreaChanged is there for.
GfRect VirtualPcView::mapToScreen(const GfRect& remote) const
{
    GfRect r = remote;
    const GfFixed s = m_scale.load();
    if (s < c_scaleOne) {
        r.left = (r.left * s) >> 8;
        r.top = (r.top * s) >> 8;
        r.right = ((r.right * s) >> 8) + 1;
        r.bottom = ((r.bottom * s) >> 8) + 1;
    }
    r.left -= 1;
    r.top -= 1;
    r.right += 1;
    r.bottom += 1;
    r.left -= m_panX.load();
    r.right -= m_panX.load();
    r.top -= m_panY.load();
    r.bottom -= m_panY.load();
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, width() - 1);
    r.bottom = std::min(r.bottom, height() - 1);
    r.left += left;
    r.right += left;
    r.top += top;
    r.bottom += top;
    return r;
}

GfPoint VirtualPcView::mapToRemote(const GfPoint& point) const
{
    GfPoint p = point;
    const GfFixed s = m_scale.load();
    if (s < c_scaleOne) {
        // 65536 / s is the reciprocal in 8.8: scale 64 gives 1024, so x 100 becomes 400. Both
        // steps round down, so other scales can land slightly low: scale 100 gives 655, and x 100
        // becomes 255 rather than 256. calcScale keeps s at 1 or more, which this division relies
        // on.
        p.x = (p.x * (65536 / s)) >> 8;
        p.y = (p.y * (65536 / s)) >> 8;
    }
    p.x += m_panX.load();
    p.y += m_panY.load();
    return p;
}

void VirtualPcView::draw(GfPainter& painter)
{
    // Held for the whole drawing, which is why m_vpcHost is read directly below and drawStatus may
    // touch the status text.
    ModelLock lock(*m_model);
    GfRect clip;
    painter.getClip(clip);
    painter.setClip(clip.intersected(*this));
    if (isVisible() && isOnScreen()) {
        const uint8_t alpha = getAlpha();
        VpcManager* manager = VpcManager::get();
        VpcBufferLock held(manager, m_vpcHost, m_vpcPort.load());
        RfbBuffer* buffer = held.get();
        const int state = buffer != nullptr ? buffer->state() : RfbBuffer::c_stateNone;
        if (buffer != nullptr && state == RfbBuffer::c_stateConnected) {
            calcScale(buffer);
            RfbImageLock drawn(*buffer);
            if (GfImage* image = buffer->image()) {
                // Read once, because the receive thread may store another scale meanwhile; the
                // branch and both factors then agree.
                const GfFixed s = m_scale.load();
                if (s == c_scaleOne)
                    painter.drawImage(left, top, image, alpha, m_panX.load(), m_panY.load(), width(), height());
                else
                    painter.drawScaleImage(
                        left, top, image, alpha, s, s, m_panX.load(), m_panY.load(), width(), height());
            }
        } else {
            drawStatus(painter, state, alpha);
        }
        // The buffer is not needed for the overlay, so the manager and the other views can go on
        // while it is drawn.
        held.release();
        drawCodeOverlay(painter);
    }
    painter.setClip(clip);
}

// Under the model mutex.
void VirtualPcView::drawStatus(GfPainter& painter, int state, uint8_t alpha)
{
    // The text is rebuilt when the state differs from the last one shown. A state with an empty
    // text is remembered too, but leaves the previous text standing.
    if (state != m_shownState.load()) {
        const char* text = RfbBuffer::stateText(state);
        if (text[0] != '\0') {
            m_statusText = m_vpcHost;
            m_statusText += '\n';
            m_statusText += text;
        }
        m_shownState.store(state);
    }
    State* current = m_model->getCurrentState();
    if (current == nullptr)
        return;
    painter.fillRect(*this, effectiveFill(*current), alpha);
    FontList* fonts = FontList::getInstance();
    painter.m_font = fonts != nullptr ? fonts->getFont(statusFont(width())) : nullptr;
    // A project without the status fonts still gets its text, in the state's font.
    if (!painter.m_font && fonts != nullptr)
        painter.m_font = fonts->getFont(current->getFont());
    painter.setTextColor(current->getTextColor(), alpha);
    GfWideString wide;
    // Each byte becomes one wide character. Going through unsigned char keeps bytes above 127
    // positive, so 0xE9 becomes 233 and not a negative value.
    for (unsigned char c : m_statusText)
        wide += static_cast<wchar_t>(c);
    painter.layout(*this, c_statusLayout, GfPoint {}, false, wide, nullptr);
}
