// Showing and hiding a popup with its effects: the set-up of a fade or a
// slide, the 50 ms steps and the end of an effect.
#include "base/Logger.h"
#include "graphics/GfGraphic.h"
#include "ui/panel/PagePanelInterface.h"
#include "ui/panel/Popup.h"
#include "ui/views/DrawingLock.h"
#include "ui/views/PopupViewInterface.h"
#include "ui/widgets/ModelPanelInterface.h"
#include "ui/widgets/State.h"

#include <algorithm>

namespace {

// Float steps of a whole-number distance may land a hair below it.
constexpr float c_stepSlack = 1e-3f;
// Two ticks per tenth of the longest time a command can give.
constexpr int c_maxSteps = 2 * 65535 + 1;

bool fades(uint32_t kind)
{
    return kind == 1 || (kind >= 6 && kind <= 9);
}

// The slide kinds by the edge they come from or go to.
bool fromLeft(uint32_t kind)
{
    return kind == 2 || kind == 6;
}
bool fromRight(uint32_t kind)
{
    return kind == 3 || kind == 7;
}
bool fromTop(uint32_t kind)
{
    return kind == 4 || kind == 8;
}
bool fromBottom(uint32_t kind)
{
    return kind == 5 || kind == 9;
}

void queue(const GfRect& rect)
{
    if (!rect.isEmpty())
        GfGraphic::getInstance()->AddInvalid(rect);
}

} // namespace

int Popup::opacity() const
{
    State* state = getCurrentState();
    return state ? state->getOpacity() : 255;
}

GfRect Popup::rectAt(int x, int y) const
{
    const GfRect now = getRect();
    return { x, y, x + now.width() - 1, y + now.height() - 1 };
}

GfRect Popup::calcVisibleRect() const
{
    const GfRect now = getRect();
    const int w = now.width();
    const int h = now.height();
    if (m_clipFromStart)
        return { std::max(m_clipEdgeX - m_curX, 0), std::max(m_clipEdgeY - m_curY, 0), w - 1, h - 1 };
    return { 0, 0, w - 1 - std::max(m_curX + w - m_clipEdgeX, 0), h - 1 - std::max(m_curY + h - m_clipEdgeY, 0) };
}

GfPoint Popup::slideLine(uint32_t kind, int x, int y) const
{
    ModelPanelInterface* panel = ModelPanelInterface::get();
    const GfRect now = getRect();
    if (fromLeft(kind))
        x = std::clamp(x, 0, std::max(now.left, 0));
    else if (fromRight(kind))
        x = std::clamp(x, now.right, std::max(panel->screenWidth(), now.right));
    else if (fromTop(kind))
        y = std::clamp(y, 0, std::max(now.top, 0));
    else if (fromBottom(kind))
        y = std::clamp(y, now.bottom, std::max(panel->screenHeight(), now.bottom));
    return { x, y };
}

void Popup::setSteps(float distance, float step)
{
    const float ratio = step == 0 ? 0 : distance / step + c_stepSlack;
    // Nothing to go (or no number at all) has no steps; the count is kept
    // where an int holds it.
    int s = 0;
    if (ratio > 0)
        s = ratio < static_cast<float>(c_maxSteps) ? static_cast<int>(ratio) : c_maxSteps;
    m_stepsLeft = s > 0 ? s - 1 : 0;
}

void Popup::takePosition()
{
    m_curAlpha = static_cast<int32_t>(m_alpha);
    m_curX = static_cast<int32_t>(m_posX);
    m_curY = static_cast<int32_t>(m_posY);
    m_visibleRect = calcVisibleRect();
}

float Popup::perStep(float distance) const
{
    const float n = 2.0f * static_cast<float>(m_effectTime);
    return n == 0 ? 0.0f : distance / n;
}

// Both set-ups start with no steps and nothing cut; kinds above 9 have no
// steps at all (false: nothing more to set up).
bool Popup::beginSetUp(const GfRect& now)
{
    m_stepX = m_stepY = m_stepAlpha = 0;
    m_stepsLeft = 0;
    m_clipFromStart = m_effectKind <= 9;
    m_clipEdgeX = m_clipEdgeY = 0;
    if (m_effectKind <= 9) {
        setClipEdges(now);
        return true;
    }
    takePosition();
    return false;
}

// A slide passes behind its line: the part on the near side of it (towards
// the edge the popup comes from or goes to) is cut.
void Popup::setClipEdges(const GfRect& now)
{
    const uint32_t kind = m_effectKind;
    if (fromLeft(kind)) {
        m_clipEdgeX = m_edgeX;
    } else if (fromRight(kind)) {
        m_clipFromStart = false;
        m_clipEdgeX = m_edgeX;
        m_clipEdgeY = now.bottom + 1;
    } else if (fromTop(kind)) {
        m_clipEdgeY = m_edgeY;
    } else if (fromBottom(kind)) {
        m_clipFromStart = false;
        m_clipEdgeX = now.right + 1;
        m_clipEdgeY = m_edgeY;
    }
}

// The popup is at its final position. An effect time of 0 gives no steps:
// the first tick ends the effect.
void Popup::setUpShow()
{
    const GfRect now = getRect();
    const float w = static_cast<float>(now.width());
    const float h = static_cast<float>(now.height());
    const float a = static_cast<float>(opacity());
    m_alpha = a;
    m_posX = static_cast<float>(now.left);
    m_posY = static_cast<float>(now.top);
    if (!beginSetUp(now))
        return;
    const uint32_t kind = m_effectKind;
    if (fromLeft(kind)) {
        m_posX = static_cast<float>(m_edgeX) - w;
        m_stepX = perStep(static_cast<float>(now.right + 1 - m_edgeX));
        setSteps(static_cast<float>(now.left) - m_posX, m_stepX);
    } else if (fromRight(kind)) {
        m_posX = static_cast<float>(m_edgeX);
        m_stepX = -perStep(static_cast<float>(m_edgeX - now.left));
        setSteps(static_cast<float>(now.left) - m_posX, m_stepX);
    } else if (fromTop(kind)) {
        m_posY = static_cast<float>(m_edgeY) - h;
        m_stepY = perStep(static_cast<float>(now.bottom + 1 - m_edgeY));
        setSteps(static_cast<float>(now.top) - m_posY, m_stepY);
    } else if (fromBottom(kind)) {
        m_posY = static_cast<float>(m_edgeY);
        m_stepY = -perStep(static_cast<float>(m_edgeY - now.top));
        setSteps(static_cast<float>(now.top) - m_posY, m_stepY);
    }
    if (fades(kind)) {
        m_alpha = 0;
        m_stepAlpha = perStep(a);
        if (kind == 1)
            setSteps(a, m_stepAlpha);
    }
    takePosition();
}

// From an idle popup; a show in progress turns into a hide from where it
// has got to.
void Popup::setUpHide()
{
    const GfRect now = getRect();
    const float w = static_cast<float>(now.width());
    const float h = static_cast<float>(now.height());
    const float a = static_cast<float>(opacity());
    if (m_effectState.load() == Idle) {
        m_alpha = a;
        m_posX = static_cast<float>(now.left);
        m_posY = static_cast<float>(now.top);
    }
    if (!beginSetUp(now))
        return;
    const uint32_t kind = m_effectKind;
    if (fromLeft(kind)) {
        m_stepX = -perStep(static_cast<float>(now.right + 1 - m_edgeX));
        setSteps(w + m_posX - static_cast<float>(m_edgeX), -m_stepX);
    } else if (fromRight(kind)) {
        m_stepX = perStep(static_cast<float>(m_edgeX - now.left));
        setSteps(static_cast<float>(m_edgeX) - m_posX, m_stepX);
    } else if (fromTop(kind)) {
        m_stepY = -perStep(static_cast<float>(now.bottom + 1 - m_edgeY));
        setSteps(h + m_posY - static_cast<float>(m_edgeY), -m_stepY);
    } else if (fromBottom(kind)) {
        m_stepY = perStep(static_cast<float>(m_edgeY - now.top));
        setSteps(static_cast<float>(m_edgeY) - m_posY, m_stepY);
    }
    if (fades(kind)) {
        m_stepAlpha = -perStep(a);
        if (kind == 1)
            setSteps(m_alpha, -m_stepAlpha);
    }
    takePosition();
}

bool Popup::isHidingOn(const Page* page) const
{
    DrawingLock drawing;
    return m_effectState.load() == Hiding && m_effectPage == page;
}

void Popup::attach(Page* page)
{
    Logger::Instance()->Log(LogCat::Page, LogLevel::Diag, "Popup::attachPopup %s @ %s eff=%d act=%d", getName().c_str(),
        page->getName().c_str(), static_cast<int>(getSettings().showEffect), static_cast<int>(m_effectState.load()));
    if (!page->isCurrent()) {
        page->addShownPopup(this);
        return;
    }
    if (m_effectState.load() == Showing)
        return;
    PopupViewInterface* view = getPopupView();
    const Settings settings = getSettings();
    {
        DrawingLock drawing;
        if (m_effectState.load() == Showing)
            return;
        if (settings.resetPos != 0 && page->hasStoredPosition(this))
            page->storePopupPosition(this, getHome());
        moveToStoredPosition(page);
        GfRect dirty = m_effectState.load() != Idle ? rectAt(m_curX, m_curY) : GfRect {};
        dirty = dirty.united(getRect());
        finishEffect();
        queue(dirty);
        m_effectKind = settings.showEffect;
        m_effectTime = settings.showTime;
        const GfPoint line = slideLine(m_effectKind, settings.showLocX, settings.showLocY);
        m_edgeX = line.x;
        m_edgeY = line.y;
        if (m_effectKind == 0) {
            if (view)
                view->setOnScreen(true);
            page->addShownPopup(this);
            queue(getRect());
        } else {
            setUpShow();
            m_effectPage = nullptr;
            beginEffectState(Showing);
            if (view) {
                view->createSnapshot(m_effectKind != 1);
                view->setOnScreen(false);
                view->setEffect(true);
            }
            page->addShownPopup(this);
            timerStart(c_stepMs, 0, c_effectTimerId);
        }
        GfGraphic::getInstance()->SetAllInvalid();
        refreshMediaOfThePage();
    }
    reportOperation(page, Shown);
}

void Popup::detach(Page* page)
{
    const Settings settings = getSettings();
    Logger::Instance()->Log(LogCat::Page, LogLevel::Diag, "Popup::detachPopup %s @ %s eff=%d act=%d", getName().c_str(),
        page->getName().c_str(), static_cast<int>(settings.hideEffect), static_cast<int>(m_effectState.load()));
    PopupViewInterface* view = getPopupView();
    if (!page->isCurrent()) {
        if (view)
            view->setOnScreen(false);
        page->removeShownPopup(this);
        return;
    }
    bool dragEnded = false;
    {
        DrawingLock drawing;
        if (m_effectState.load() == Hiding)
            return;
        if (m_effectKind == DragEffect) {
            dragEndLocked();
            dragEnded = true;
        }
        m_effectKind = settings.hideEffect;
        m_effectTime = settings.hideTime;
        const GfPoint line = slideLine(m_effectKind, settings.hideLocX, settings.hideLocY);
        m_edgeX = line.x;
        m_edgeY = line.y;
        if (m_effectKind == 0) {
            // A show still running must not step on after the popup is gone.
            finishEffect();
            if (view)
                view->setOnScreen(false);
            page->removeShownPopup(this);
            queue(getRect());
        } else {
            setUpHide();
            beginEffectState(Hiding);
            m_effectPage = page;
            if (view) {
                view->createSnapshot(m_effectKind != 1);
                view->setOnScreen(false);
                view->setEffect(true);
            }
            timerStart(c_stepMs, 0, c_effectTimerId);
        }
        GfGraphic::getInstance()->SetAllInvalid();
        refreshMediaOfThePage();
    }
    // A drag ended by the hide ends as the release would end it.
    if (dragEnded) {
        reportOperation(PagePanelInterface::get()->currentPage(), Dragged);
        m_dragEventPending.store(false);
    }
    reportOperation(page, Hidden);
}

void Popup::refreshMediaOfThePage()
{
    // The video windows and streamed fills of the page are placed again
    // once the pass that draws the popup's change has ended: a window under
    // the popup, or in it, follows what is now on top.
    GfGraphic::getInstance()->requestMediaRefresh();
}

bool Popup::finishEffect()
{
    DrawingLock drawing;
    const uint32_t state = m_effectState.load();
    if (state == Idle)
        return false;
    timerStop(c_effectTimerId);
    PopupViewInterface* view = getPopupView();
    if (view)
        view->setEffect(false);
    bool hidden = false;
    if (state == Hiding) {
        if (m_effectPage)
            m_effectPage->removeShownPopup(this);
        hidden = true;
    } else if (view) {
        view->setOnScreen(true);
    }
    if (view)
        view->releaseSnapshot();
    m_dragRedrawPending = false;
    m_visibleRect = { 0, 0, -1, -1 };
    m_effectState.store(Idle);
    m_effectKind = 0;
    m_stepsLeft = 0;
    m_effectPage = nullptr;
    GfGraphic::getInstance()->SetAllInvalid();
    // After the invalidation of the last picture: a pass that sees the
    // effect gone has that picture to paint.
    GfGraphic::getInstance()->effectEnded();
    return hidden;
}

void Popup::beginEffectState(uint32_t state)
{
    if (m_effectState.exchange(state) == Idle)
        GfGraphic::getInstance()->effectBegan();
}

void Popup::timerDone(int id)
{
    if (id == c_snapshotTimerId) {
        Logger::Instance()->Log(
            LogCat::Debug, LogLevel::Diag, "Popup::timerDone id=%d, Timed out waiting for snapshot", id);
        resumeDragStart(false);
        return;
    }
    if (id == c_effectTimerId) {
        DrawingLock drawing;
        GfRect dirty;
        const uint32_t state = m_effectState.load();
        if (state == Idle) {
            // A tick left over from a drag that ended before its snapshot.
            timerStop(c_effectTimerId);
        } else if (state == Dragging) {
            dragStep(dirty);
        } else if (m_stepsLeft > 0) {
            m_alpha += m_stepAlpha;
            m_posX += m_stepX;
            m_posY += m_stepY;
            const GfRect old = rectAt(m_curX, m_curY);
            takePosition();
            dirty = old.united(rectAt(m_curX, m_curY));
            --m_stepsLeft;
        } else {
            dirty = rectAt(m_curX, m_curY);
            if (state == Showing)
                dirty = dirty.united(getRect());
            finishEffect();
            refreshMediaOfThePage();
        }
        queue(dirty);
    }
    Button::timerDone(id);
}

Popup::Effect Popup::effect() const
{
    DrawingLock drawing;
    return { m_effectState.load(), m_effectKind, m_curX, m_curY, m_curAlpha, m_visibleRect };
}

void Popup::effectDrawn()
{
    DrawingLock drawing;
    m_dragRedrawPending = false;
}
