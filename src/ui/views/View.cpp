/*
 * Keeps a view's rectangles in step with its model, decides which touches hit it and turns
 * accepted ones into view-relative events for its controllers. calcRect() and calcTextRect()
 * derive the stored rectangles from the model and the current state's border; the covering test
 * and video placement work from the client one. m_touchId ties the press, moves and release of one
 * finger together. The model lock guards the stored client and text rectangles, and where the
 * drawing lock is needed too it is taken first. m_onScreen must be set before updateMedia() runs,
 * which reads it.
 */
#include "ui/views/View.h"

#include "base/Logger.h"
#include "base/nStringVariant.h"
#include "core/MediaManagerInterface.h"
#include "event/MouseEvent.h"
#include "event/StringCommandDispatcher.h"
#include "graphics/GfGraphic.h"
#include "graphics/GfImage.h"
#include "graphics/GfImageCacheManager.h"
#include "graphics/HeldImage.h"
#include "phal/PHALVideoRGB.h"
#include "settings/LocalInfo.h"
#include "ui/views/DrawingLock.h"
#include "ui/views/ViewPanelInterface.h"
#include "ui/widgets/Model.h"
#include "ui/widgets/State.h"

#include <algorithm>
#include <string>

namespace {

bool isPress(uint32_t type)
{
    return type == Event::MousePress || type == Event::TouchPress;
}

bool isRelease(uint32_t type)
{
    return type == Event::MouseRelease || type == Event::TouchRelease;
}

// Whether the cached image of key has an opaque pixel under p; present
// tells whether there was an image.
bool imageHit(int32_t key, const GfPoint& p, const GfPoint& origin, bool& present)
{
    const HeldImage held(key);
    present = held.image() != nullptr;
    return present && held.image()->hitTest(p, origin);
}

} // namespace

View::View(Model* model, View* parent)
    : GfRect { 0, 0, -1, -1 }
    , m_model(model)
    , m_parent(parent)
    , m_video(ViewPanelInterface::get()->getVideo())
{
    // During construction these virtual calls reach the versions defined here, not an override in
    // a derived class.
    calcRect();
    calcTextRect();
}

void View::setRect(const GfRect& rect)
{
    // calcRect() takes the same lock again while this one is held, so the model lock has to allow
    // nesting within one thread.
    ModelLock lock(*m_model);
    static_cast<GfRect&>(*this) = rect;
    calcRect();
}

void View::calcRect()
{
    ModelLock lock(*m_model);
    static_cast<GfRect&>(*this) = m_model->getRect();
    const int w = right - left;
    const int h = bottom - top;
    const State* state = m_model->getCurrentState();
    if (state && !state->getBorder().getStyle().empty()) {
        const auto& inset = state->getBorder().getFrameInsets();
        // Right and bottom are the last pixels inside, not one past them. An element from 10 to
        // 109 has w = 99; insets of 2 give a client rectangle from 2 to 97, relative to the view.
        m_clientRect = { inset.left, inset.top, w - inset.right, h - inset.bottom };
    } else {
        m_clientRect = { 0, 0, w, h };
    }
}

void View::calcTextRect()
{
    ModelLock lock(*m_model);
    const GfRect rect = m_model->getRect();
    const State* state = m_model->getCurrentState();
    BorderStyleSource::Insets inset;
    if (state && !state->getBorder().getStyle().empty())
        inset = state->getBorder().getTextInsets();
    // With w = 99 and insets of 60 on both sides, right comes out as 39 and is raised below to 59,
    // one less than left.
    GfRect text { inset.left, inset.top, (rect.right - rect.left) - inset.right,
        (rect.bottom - rect.top) - inset.bottom };
    // A border thicker than the element leaves an empty area, never a
    // negative one.
    text.right = std::max(text.right, text.left - 1);
    text.bottom = std::max(text.bottom, text.top - 1);
    m_textRect = text;
}

GfRect View::getClientRect() const
{
    ModelLock lock(*m_model);
    return m_clientRect;
}

GfRect View::getTextRect() const
{
    ModelLock lock(*m_model);
    return m_textRect;
}

bool View::isVisible() const
{
    return m_model->isVisible();
}

bool View::isEnabled() const
{
    return m_model->isEnabled();
}

uint32_t View::effectiveFill(const State& state)
{
    return state.getVideoWindow() != 0 ? state.getVideoKeyColor() : state.getFillColor();
}

// A colour counts as transparent only with a zero top byte and a clear lowest bit, so 0x00000001
// is not transparent. 0x80000000 is not either, yet it does not cover what lies behind it in
// coversRect().
bool View::isTransparent(uint32_t colour)
{
    return (colour & 0xFF000000u) == 0 && (colour & 1u) == 0;
}

bool View::hitTest(const GfPoint& p)
{
    if (!isVisible() || !isEnabled() || !isOnScreen())
        return false;
    const uint16_t mode = m_model->getHitMode();
    if (mode == Model::HitNone)
        return false;
    const GfRect rect = m_model->getRect();
    if (p.x < rect.left || p.x > rect.right || p.y < rect.top || p.y > rect.bottom)
        return false;
    if (mode == Model::HitBounding)
        return true;
    return activeTouchTest(p);
}

// Tests what the state shows. With a border, the composed picture decides. Without one, any fill
// that is not transparent takes the touch; otherwise the bitmap and then the icon are tested at
// their layer positions. If neither image exists the whole rectangle takes it, so an element with
// nothing drawn can still be touched; if one exists but both tests miss, the touch passes through.
bool View::activeTouchTest(const GfPoint& p)
{
    // A bordered state is tested on its composed picture, drawn from the
    // image caches the drawing thread paints from: drawn here without the
    // drawing lock, it could drop from a cache an image that thread is
    // painting with. The lock comes before the model's, as in a drawing pass.
    DrawingLock drawing;
    ModelLock lock(*m_model);
    State* state = m_model->getCurrentState();
    if (!state)
        return true;
    const GfPoint origin { left, top };
    if (!state->getBorder().getStyle().empty()) {
        GfImage* image = drawState(state, true);
        return !image || image->hitTest(p, origin);
    }
    if (!isTransparent(effectiveFill(*state)))
        return true;
    const State::Point bitmapAt = state->getLayerPosition(State::BitmapLayer);
    bool bitmap = false;
    if (imageHit(state->getLayerKey(State::BitmapLayer), p, { origin.x + bitmapAt.x, origin.y + bitmapAt.y }, bitmap))
        return true;
    const State::Point iconAt = state->getLayerPosition(State::IconLayer);
    bool icon = false;
    const bool iconHit
        = imageHit(state->getLayerKey(State::IconLayer), p, { origin.x + iconAt.x, origin.y + iconAt.y }, icon);
    if (!bitmap && !icon)
        return true;
    return iconHit;
}

bool View::handleMouseEvent(MouseEvent* event)
{
    if (!isEnabled())
        return false;
    const uint32_t type = event->getType();
    const EventPoint& point = event->getPoint();
    // Finger 0 pressing a free view stores 0. A press by finger 1 then has z = 1 against 0 and is
    // refused, unless this is a subpage viewer. A move without a press meets -1 and is refused
    // too. The release sets -1 again, freeing the view.
    int32_t captured = m_touchId.load();
    if (captured == -1 && isPress(type)) {
        m_touchId.store(point.z);
    } else if (point.z != captured && !isSubpageViewer()) {
        // Another finger, or a move or release that no press here began.
        return false;
    }
    if (isRelease(type))
        m_touchId.store(-1);

    if (isPress(type) && !isSubpageViewer()) {
        const LocalInfo* settings = LocalInfo::getInstance();
        if (hasControllers()) {
            if (settings->get(&LocalRecord::singleBeep) != 0)
                ViewPanelInterface::get()->playSingleBeep();
        } else if (settings->get(&LocalRecord::doubleBeep) != 0) {
            ViewPanelInterface::get()->playDoubleBeep();
        }
    }

    const uint32_t buttons = event->getButtons();
    // The report numbers the buttons differently from the mask bits: 1 becomes 0, 4 becomes 1 and
    // 2 stays 2. A press of button 4 on channel code 25 sends "MCR-1,1,25", its release
    // "MCR-1,0,25". Two buttons at once, such as 3, match no case and are logged instead. Touches
    // are not reported.
    if ((buttons & ViewPanelInterface::get()->mouseClickReportMask()) != 0
        && (type == Event::MousePress || type == Event::MouseRelease)) {
        int number = -1;
        switch (buttons) {
        case 1:
            number = 0;
            break;
        case 4:
            number = 1;
            break;
        case 2:
            number = 2;
            break;
        default:
            Logger::Instance()->Log(
                LogCat::Input, LogLevel::Error, "View::handleMouseEvent: MouseClickReporting unknown button");
            break;
        }
        if (number >= 0) {
            const std::string text = "MCR-" + std::to_string(number) + "," + (type == Event::MousePress ? "1" : "0")
                + "," + std::to_string(m_model->getChannelCode());
            nStringVariant value(1);
            value.assign(text.c_str(), text.size());
            StringCommandDispatcher::getInstance()->sendString(1, &value);
        }
    }

    const GfRect rect = m_model->getRect();
    MouseEvent relative(type, EventPoint { point.x - rect.left, point.y - rect.top, point.z }, buttons, 0);
    dispatchToControllers(&relative);
    return true;
}

void View::visibilityChanged()
{
    // Goes to AddInvalid() directly because invalidateRect() ignores a hidden view: an element
    // just hidden would not be queued and its old picture would stay on the screen.
    if (isOnScreen())
        GfGraphic::getInstance()->AddInvalid(*this);
    if (!isVisible())
        setFocus(false);
}

void View::invalidateRect(const GfRect& r)
{
    if (isVisible() && isOnScreen())
        GfGraphic::getInstance()->AddInvalid(r);
}

GfImage* View::drawCurrentState()
{
    ModelLock lock(*m_model);
    return drawState(m_model->getCurrentState(), true);
}

uint8_t View::getAlpha() const
{
    unsigned a = 255;
    {
        ModelLock lock(*m_model);
        if (const State* state = m_model->getCurrentState())
            a = state->getOpacity();
    }
    if (m_parent) {
        const unsigned parentAlpha = m_parent->getAlpha();
        // Works out as a * (parentAlpha + 1) / 256, so a full parent changes nothing (255 and 255
        // give 255), 128 under 128 gives 64, and a parent of 0 gives 0. The model lock is released
        // before the parent is asked.
        a = ((a * parentAlpha + a) >> 8) & 255;
    }
    return static_cast<uint8_t>(a);
}

GfRect View::getScreenClientRect() const
{
    const GfRect client = getClientRect();
    const GfRect rect = m_model->getRect();
    return { client.left + rect.left, client.top + rect.top, client.right + rect.left, client.bottom + rect.top };
}

EventPoint View::toScreen(const EventPoint& point) const
{
    const GfRect rect = m_model->getRect();
    return { point.x + rect.left, point.y + rect.top, point.z };
}

bool View::coversRect(const GfRect& r)
{
    ModelLock lock(*m_model);
    State* state = m_model->getCurrentState();
    if (!state)
        return false;
    // The area is worked out only while the state's cache is empty, so a changed fill or client
    // rectangle counts only once the cache has been emptied. It is relative to the view, and r
    // must be too.
    GfRect& cache = state->opaqueAreaCache();
    if (cache.isEmpty()) {
        const uint32_t fill = effectiveFill(*state);
        cache = (fill & 1u) != 0 || (fill >> 24) == 255 ? m_clientRect : GfRect { 0, 0, 0, 0 };
    }
    return cache.left <= r.left && cache.right >= r.right && cache.top <= r.top && cache.bottom >= r.bottom;
}

int View::placeVideoWindow(bool used[c_videoWindowCount])
{
    if (!m_video || !isVisible() || (!isOnScreen() && !getEffect()))
        return 0;
    uint32_t window = 0;
    uint32_t input = 0;
    {
        ModelLock lock(*m_model);
        if (const State* state = m_model->getCurrentState()) {
            window = state->getVideoWindow();
            input = state->getVideoInput();
        }
    }
    // Numbers 1 to 5 are valid and index used directly, while the video interface counts from 0:
    // number 3 marks used[3] and places window 2. The number is returned even if it was taken or
    // out of range.
    if (window >= 1 && window < c_videoWindowCount && !used[window]) {
        used[window] = true;
        m_video->selectVideoInput(static_cast<uint8_t>(window - 1), static_cast<int>(input));
        const GfRect screen = getScreenClientRect();
        m_video->vrSetRect(static_cast<uint8_t>(window - 1), screen.left, screen.top, screen.width(), screen.height());
    }
    return static_cast<int>(window);
}

bool View::setOnScreen(bool on)
{
    return setOnScreenWithMedia(on, true);
}

bool View::setOnScreenWithMedia(bool on, bool mediaAllowed)
{
    // Stored first because updateMedia() returns early for a view that is off screen with no
    // effect running. The answer given back is the state's, not whether media started.
    m_onScreen.store(on);
    bool answer = false;
    if (State* state = m_model->getCurrentState())
        answer = state->setOnScreen(on, mediaAllowed);
    updateMedia();
    return answer;
}

bool View::updateMedia()
{
    if (!isVisible() || (!isOnScreen() && !getEffect()))
        return false;
    State* state = m_model->getCurrentState();
    if (!state)
        return false;
    GfString address;
    bool stateOnScreen = false;
    {
        ModelLock lock(*m_model);
        address = state->getStreamAddress();
        stateOnScreen = state->isOnScreen();
    }
    MediaManagerInterface* media = ViewPanelInterface::get()->services().mediaManager.get();
    if (address.empty() || !media)
        return false;
    // The isPlaying() test keeps repeated calls from starting a playing stream again. A running
    // effect gets this far, but the state itself must also be on screen.
    if (media->subscribed(address) && !media->isPlaying(address, state) && stateOnScreen) {
        media->start(address, state);
        return true;
    }
    return false;
}
