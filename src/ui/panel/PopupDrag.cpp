// Dragging a popup by a drag element on it: the popup is drawn from its
// snapshot while the finger moves, one step per drawn frame, and keeps
// at least c_dragMargin pixels of the handle on the screen.
#include "base/Logger.h"
#include "event/MouseEvent.h"
#include "graphics/GfGraphic.h"
#include "ui/panel/PagePanelInterface.h"
#include "ui/panel/Popup.h"
#include "ui/views/DrawingLock.h"
#include "ui/views/PopupViewInterface.h"
#include "ui/widgets/ModelPanelInterface.h"
#include "ui/widgets/State.h"

#include <algorithm>

void Popup::dragStart(const EventPoint& point, const GfRect& handle)
{
    DrawingLock drawing;
    Logger::Instance()->Log(LogCat::Debug, LogLevel::Diag,
        "Popup::dragStart this=%p, STARTING DRAG, state now dragStateWaitingForMove "
        "(effect=%d, oldState=%d)",
        static_cast<void*>(this), static_cast<int>(m_effectKind), static_cast<int>(m_dragEventPending.load()));
    m_snapshotTaken = false;
    if (m_effectKind == 0) {
        const GfRect now = getRect();
        m_dragRect = handle;
        m_effectKind = DragEffect;
        m_effectTime = 0;
        m_edgeX = m_dragPointX = point.x;
        m_edgeY = m_dragPointY = point.y;
        m_clipFromStart = true;
        m_clipEdgeX = m_clipEdgeY = 0;
        m_curAlpha = opacity();
        m_curX = now.left;
        m_curY = now.top;
        m_stepsLeft = 0;
        m_visibleRect = calcVisibleRect();
        beginEffectState(Dragging);
        PopupViewInterface* view = getPopupView();
        const bool needSnapshot = view && view->setOnScreen(false);
        if (needSnapshot) {
            Logger::Instance()->Log(LogCat::Debug, LogLevel::Diag, "Popup::dragStart Waiting for snapshot...");
            timerStart(c_snapshotWaitMs, 1, c_snapshotTimerId);
        } else {
            if (view) {
                view->createSnapshot(true);
                view->setEffect(true);
            }
            timerStart(c_stepMs, 0, c_effectTimerId);
        }
    }
    m_dragEventPending.store(false);
}

// The snapshot answer or its time-out; a late one (the drag has ended)
// starts nothing, so no timer is left running without an effect.
void Popup::resumeDragStart(bool ok)
{
    timerStop(c_snapshotTimerId);
    DrawingLock drawing;
    m_snapshotTaken = ok;
    Logger::Instance()->Log(LogCat::Debug, LogLevel::Diag,
        "Popup::resumeDragStart after snapshot <%s> (effect=%d, oldState=%d, this=%p)", ok ? "SUCCESS" : "FAILURE",
        static_cast<int>(m_effectKind), static_cast<int>(m_dragEventPending.load()), static_cast<void*>(this));
    if (m_effectKind != DragEffect) {
        m_snapshotTaken = false;
        return;
    }
    PopupViewInterface* view = getPopupView();
    if (view) {
        view->createSnapshot(true);
        view->setEffect(true);
    }
    timerStart(c_stepMs, 0, c_effectTimerId);
    if (ok)
        GfGraphic::getInstance()->AddInvalid(rectAt(m_curX, m_curY));
}

void Popup::dragMove(const EventPoint& point)
{
    {
        DrawingLock drawing;
        if (m_effectKind != DragEffect)
            return;
        m_dragPointX = point.x;
        m_dragPointY = point.y;
    }
    // The press the panel may still hold back for this touch goes at once.
    if (!m_dragEventPending.exchange(true))
        PagePanelInterface::get()->postEvent(new MouseEvent(Event::DragStep, EventPoint { 0, 0, point.z }, 0, 0));
}

void Popup::dragStep(GfRect& dirty)
{
    if (m_dragRedrawPending)
        return;
    ModelPanelInterface* panel = ModelPanelInterface::get();
    int dx = m_dragPointX - m_edgeX;
    int dy = m_dragPointY - m_edgeY;
    dx = std::min(
        std::max(dx, c_dragMargin - 1 - m_dragRect.right), panel->screenWidth() - c_dragMargin - m_dragRect.left);
    dy = std::min(
        std::max(dy, c_dragMargin - 1 - m_dragRect.bottom), panel->screenHeight() - c_dragMargin - m_dragRect.top);
    if (dx == 0 && dy == 0)
        return;
    const GfRect old = rectAt(m_curX, m_curY);
    m_dragRect = { m_dragRect.left + dx, m_dragRect.top + dy, m_dragRect.right + dx, m_dragRect.bottom + dy };
    m_edgeX += dx;
    m_edgeY += dy;
    m_curX += dx;
    m_curY += dy;
    m_visibleRect = calcVisibleRect();
    dirty = old.united(rectAt(m_curX, m_curY));
    m_dragRedrawPending = true;
}

void Popup::dragEndLocked()
{
    const GfPoint at { m_curX, m_curY };
    PagePanelInterface* panel = PagePanelInterface::get();
    if (Page* page = panel->currentPage()) {
        if (isDraggable() && !getGroup().empty())
            page->storeGroupPosition(getGroup(), at);
        else
            page->storePopupPosition(this, at);
    }
    moveTo(at);
    finishEffect();
    GfGraphic::getInstance()->AddInvalid(rectAt(at.x, at.y));
    if (m_snapshotTaken) {
        if (State* state = getCurrentState())
            state->refreshImage(true);
        m_snapshotTaken = false;
    }
}

void Popup::dragEnd(const EventPoint&)
{
    bool ended = false;
    {
        DrawingLock drawing;
        if (m_effectKind == DragEffect) {
            dragEndLocked();
            ended = true;
        }
    }
    if (ended)
        reportOperation(PagePanelInterface::get()->currentPage(), Dragged);
    m_dragEventPending.store(false);
}
