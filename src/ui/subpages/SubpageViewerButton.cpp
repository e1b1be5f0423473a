/*
 * Turns a viewer's page parameters and subpage commands into settings and queued messages for the
 * shared layout thread, and sends the master events about what is shown. Settings live in atomics:
 * before registration they are only stored, and createView hands them over as one snapshot;
 * afterwards a change is stored and also posted. Show, hide and toggle commands that come before
 * registration wait in a pending list, which createView posts in order. Subpages are moved by the
 * layout thread, while the code here paints them, clips them to the viewer and draws the scroll
 * bar over them.
 */
#include "ui/subpages/SubpageViewerButton.h"

#include "base/Logger.h"
#include "base/nStringVariant.h"
#include "event/CommandData.h"
#include "event/StringCommandDispatcher.h"
#include "graphics/GfPainter.h"
#include "loader/XmlFileLoader.h"
#include "ui/subpages/Subpage.h"
#include "ui/subpages/SubpageGroup.h"
#include "ui/subpages/SubpageLayoutMsg.h"
#include "ui/subpages/SubpageLayoutThread.h"
#include "ui/views/SubpageViewerButtonView.h"
#include "ui/widgets/ModelPanelInterface.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

// Reads leading decimal digits and ignores the rest, so "12px" gives 12. A null or non-numeric
// text gives 0, which the callers treat as off or as no set.
uint32_t toNumber(const char* text)
{
    return static_cast<uint32_t>(std::strtoul(text ? text : "0", nullptr, 10));
}

} // namespace

SubpageViewerButton::SubpageViewerButton(Model* parent, TimerManager& timers)
    : Button(parent, timers)
{
}

SubpageViewerButton::~SubpageViewerButton()
{
    // The record goes first: from then on no message or tick works on this
    // viewer, nor arms its report timer again, which then stops.
    if (m_layoutThread && m_registered.exchange(false))
        m_layoutThread->unregisterViewer(this);
    timerStopAll();
}

// The position in the table is the stored and posted value, so the order of the words must not
// change: "vgrid" gives 3. A null or unknown word gives -1, and the callers then keep the old
// direction.
int SubpageViewerButton::parseDirection(const char* word)
{
    static constexpr const char* c_words[] = { "HORZ", "VERT", "HGRID", "VGRID", "FREE" };
    for (int i = 0; i < 5; ++i) {
        if (word && strcasecmp(word, c_words[i]) == 0)
            return i;
    }
    return -1;
}

// Works like parseDirection: the index is the value, so "CEN" gives 2, and -1 tells the caller to
// leave the anchor alone.
int SubpageViewerButton::parseAnchor(const char* word)
{
    static constexpr const char* c_words[] = { "L/T", "R/B", "CEN" };
    for (int i = 0; i < 3; ++i) {
        if (word && strcasecmp(word, c_words[i]) == 0)
            return i;
    }
    return -1;
}

// "on" matches in any case, and otherwise only the exact text "1" counts. Null, "2" or "true"
// therefore mean off.
bool SubpageViewerButton::isOnWord(const char* word)
{
    return word && (strcasecmp(word, "ON") == 0 || std::strcmp(word, "1") == 0);
}

// Runs while the page is loaded and only stores values; nothing is posted. A recognised token
// returns true even when its text is rejected, so a bad word keeps the earlier value and does not
// reach Button.
bool SubpageViewerButton::setParameter(
    int token, const char* text, const XmlAttributes* attributes, GfFixed xScale, GfFixed yScale)
{
    switch (token) {
    case SetToken: {
        uint32_t id = toNumber(text);
        // The setup bit keeps ids from setup pages apart from the same numbers on other pages.
        // Zero must stay zero, because createView and postShow read it as "no set".
        if (id != 0 && XmlFileLoader::getInstance()->isLoadingSetupPages())
            id |= Subpage::c_setupBit;
        m_groupId = id;
        return true;
    }
    case DirectionToken:
        if (const int value = parseDirection(text); value >= 0)
            m_direction.store(static_cast<uint32_t>(value));
        return true;
    case SpacingToken:
        // Larger spacings are cut here, so 250 is stored as 100.
        m_spacing.store(std::min<uint32_t>(toNumber(text), 100));
        return true;
    case AnchorToken:
        if (const int value = parseAnchor(text); value >= 0)
            m_anchor.store(static_cast<uint32_t>(value));
        return true;
    case ShowToken:
        // This token can only switch off, and the reorder, wrap, reset and bar tokens below can
        // only switch on. The opposite value leaves the flag as it is.
        if (toNumber(text) == 0)
            m_showSubpages.store(false);
        return true;
    case ReorderToken:
        if (toNumber(text) != 0)
            m_reorderEnabled.store(true);
        return true;
    case WrapToken:
        if (toNumber(text) != 0)
            m_wrap.store(true);
        return true;
    case ResetToken:
        if (toNumber(text) != 0)
            m_resetOnShow.store(true);
        return true;
    case BarToken:
        if (toNumber(text) != 0)
            m_showScrollIndicator.store(true);
        return true;
    case BarOffsetToken:
        m_indicatorOffset.store(toNumber(text));
        return true;
    default:
        return Button::setParameter(token, text, attributes, xScale, yScale);
    }
}

// Builds the view first, since the scroll bar's track needs its client rectangle, then looks up
// the set and registers with the layout thread. Without a set it still returns a working view, but
// the viewer stays unregistered and post drops its messages.
ModelView* SubpageViewerButton::createView(ModelView* parentView)
{
    auto view = std::make_unique<SubpageViewerButtonView>(this, dynamic_cast<View*>(parentView));
    SubpageViewerButtonView* made = view.get();
    // Ownership moves to the model here, so the raw pointer taken above is what the rest of the
    // method uses.
    setView(std::move(view));
    made->createControllers();
    made->updateGeometry();
    if (m_groupId == 0)
        return made;
    m_group = ModelPanelInterface::get()->subpageGroup(m_groupId);
    if (!m_group) {
        Logger::Instance()->Log(LogCat::Button, LogLevel::Warn, "SubpageViewerButton::createView %s: no subpage set %u",
            getName().c_str(), m_groupId);
        return made;
    }
    // A show or toggle command received earlier has already set this flag, in which case the set
    // is not emptied.
    if (!m_showSubpages.load())
        m_group->removeAllSubpages();
    m_group->update();
    if (!m_layoutThread)
        m_layoutThread = SubpageLayoutThread::getInstance();
    resetIndicator();
    // Setting commands that came before this point were stored but not posted; this snapshot is
    // how they reach the thread.
    SubpageLayoutSettings settings;
    settings.group = m_group;
    settings.direction = m_direction.load();
    settings.anchor = m_anchor.load();
    settings.spacing = m_spacing.load();
    settings.wrap = m_wrap.load();
    settings.reorder = m_reorderEnabled.load();
    m_layoutThread->registerViewer(this, settings);
    {
        // What came before the viewer was first shown, in its order, once
        // it is laid out, as if it had come then.
        std::lock_guard lock(m_pendingMutex);
        // The flag is raised under the same mutex that postShow holds while it tests it. A show
        // command on another thread therefore either joins the list before it is flushed or is
        // posted after it, and is neither lost nor put ahead of older ones.
        m_registered.store(true);
        if (m_showSubpages.load() || !m_pendingShows.empty())
            post(SubpageLayoutThread::Relayout);
        for (PendingShow& pending : m_pendingShows)
            post(pending.kind, &pending.block, sizeof(pending.block));
        m_pendingShows.clear();
    }
    return made;
}

void SubpageViewerButton::moveBy(int dx, int dy, bool refresh)
{
    // The base class moves the viewer first, so that resetIndicator reads the new client rectangle
    // for the track.
    Button::moveBy(dx, dy, refresh);
    resetIndicator();
    post(SubpageLayoutThread::Refresh);
}

// Does nothing until createView has registered the viewer, and nothing again once the destructor
// has cleared the flag, so callers need not check.
void SubpageViewerButton::post(uint32_t kind, const void* data, uint16_t length)
{
    if (m_layoutThread && m_registered.load())
        m_layoutThread->post(this, kind, data, length);
}

// Show, hide and toggle share one block. It starts zeroed and the copy leaves out the last byte,
// so the name is always terminated and a longer one is cut. The lock is held through the final
// post, to keep the order against createView's flush.
void SubpageViewerButton::postShow(uint32_t kind, const char* name, uint16_t position, uint16_t time)
{
    SubpageLayoutMsg::ShowBlock block {};
    block.position = position;
    block.time = time;
    std::strncpy(block.name, name, sizeof(block.name) - 1);
    std::lock_guard lock(m_pendingMutex);
    if (!m_registered.load()) {
        // A viewer without a set never lays out: nothing waits for it. The
        // oldest go first when a master sends without end.
        if (m_groupId == 0)
            return;
        if (m_pendingShows.size() >= c_maxPendingShows)
            m_pendingShows.erase(m_pendingShows.begin());
        m_pendingShows.push_back({ kind, block });
        return;
    }
    post(kind, &block, sizeof(block));
}

// Must run again whenever the direction, the viewer's place or the edge offset may have changed.
// Directions 0 and 2 (HORZ and HGRID) get a horizontal bar; VERT, VGRID and FREE get a vertical
// one.
void SubpageViewerButton::resetIndicator()
{
    const uint32_t direction = m_direction.load();
    m_scrollIndicator.setVertical(!(direction == 0 || direction == 2));
    m_scrollIndicator.setTrack(layoutClientRect());
    m_scrollIndicator.setEdgeOffset(static_cast<int32_t>(m_indicatorOffset.load()));
}

// Most settings are stored before they are posted, so a view created later starts from the same
// values. Show, hide, toggle and reset-order commands also start the report timer, because the
// thread carries them out later than this call.
void SubpageViewerButton::executeCommand(CommandData& command)
{
    const CmdSubpageRecord& r = command.record<CmdSubpageRecord>();
    switch (command.id) {
    case 96:
        postShow(SubpageLayoutThread::ShowSubpage, r.name, r.position, r.time);
        m_showSubpages.store(true);
        startReportTimer();
        break;
    case 97:
        postShow(SubpageLayoutThread::HideSubpage, r.name, 0, r.time);
        startReportTimer();
        break;
    case 98:
        postShow(SubpageLayoutThread::ToggleSubpage, r.name, r.position, r.time);
        m_showSubpages.store(true);
        startReportTimer();
        break;
    case 99:
        if (isOnWord(r.second)) {
            m_reorderEnabled.store(true);
            const uint32_t time = r.time;
            post(SubpageLayoutThread::ReorderOn, &time, sizeof(time));
        } else {
            m_reorderEnabled.store(false);
            post(SubpageLayoutThread::ReorderOff);
        }
        break;
    case 100:
        m_executePushOnRelease.store(r.byte != 0);
        Logger::Instance()->Log(
            LogCat::Button, LogLevel::Info, "Execute Push on Release set to %i", r.byte != 0 ? 1 : 0);
        break;
    case 101:
        // Unlike spacing, anchor and wrap, a direction is posted even when it equals the current
        // one.
        if (const int value = parseDirection(r.name); value >= 0) {
            const auto direction = static_cast<uint32_t>(value);
            m_direction.store(direction);
            resetIndicator();
            post(SubpageLayoutThread::SetDirection, &direction, sizeof(direction));
        }
        break;
    case 102:
        if (r.values[0] != m_spacing.load()) {
            const uint32_t spacing = r.values[0];
            m_spacing.store(spacing);
            post(SubpageLayoutThread::SetSpacing, &spacing, sizeof(spacing));
        }
        break;
    case 103:
        if (const int value = parseAnchor(r.name); value >= 0 && static_cast<uint32_t>(value) != m_anchor.load()) {
            const auto anchor = static_cast<uint32_t>(value);
            m_anchor.store(anchor);
            post(SubpageLayoutThread::SetAnchor, &anchor, sizeof(anchor));
        }
        break;
    case 104:
        if (const bool wrap = r.values[0] != 0; wrap != m_wrap.load()) {
            m_wrap.store(wrap);
            const uint8_t byte = wrap ? 1 : 0;
            post(SubpageLayoutThread::SetWrap, &byte, sizeof(byte));
        }
        break;
    case 106: {
        uint32_t wide = 0;
        std::memcpy(&wide, r.values, sizeof(wide));
        const bool reset = wide != 0;
        // The exchange yields the old value, so the branch runs only on a change from off to on.
        // Posting the unchanged direction then makes a viewer already on screen act at once,
        // without waiting for its next showing.
        if (reset != m_resetOnShow.exchange(reset) && reset) {
            const ModelView* view = getView();
            if (view && view->isOnScreen()) {
                const uint32_t direction = m_direction.load();
                post(SubpageLayoutThread::SetDirection, &direction, sizeof(direction));
            }
        }
        break;
    }
    case 108:
        // An id of 0 switches its report off; each sender tests for that.
        m_currentEventId.store(r.values[0]);
        m_shownEventId.store(r.values[1]);
        m_hiddenEventId.store(r.values[2]);
        m_allEventId.store(r.values[3]);
        break;
    case 109: {
        const bool show = isOnWord(command.record<CmdTextRecord>().text);
        if (show != m_showScrollIndicator.exchange(show)) {
            resetIndicator();
            post(SubpageLayoutThread::Refresh);
        }
        break;
    }
    case 110:
        if (r.values[0] != m_indicatorOffset.exchange(r.values[0]))
            m_scrollIndicator.setEdgeOffset(r.values[0]);
        break;
    case 297:
        if (isOnWord(r.third)) {
            m_touchScrollEnabled.store(true);
            post(SubpageLayoutThread::TouchOn);
        } else {
            m_touchScrollEnabled.store(false);
            post(SubpageLayoutThread::TouchOff);
        }
        break;
    case 298:
        post(SubpageLayoutThread::ResetOrder);
        startReportTimer();
        break;
    default:
        Button::executeCommand(command);
        break;
    }
}

// The full list, shown and hidden subpages together, is read only when the delay has run out, so
// it reflects what the thread has done by then. Other timers belong to Button.
void SubpageViewerButton::timerDone(int id)
{
    if (id == c_reportTimerId) {
        const uint16_t all = m_allEventId.load();
        if (all != 0 && m_group) {
            GfString list;
            m_group->createSubpageList(list, true, true);
            sendListEvent(all, list);
        }
        return;
    }
    Button::timerDone(id);
}

void SubpageViewerButton::startReportTimer()
{
    timerStart(c_reportDelayMs, 1, c_reportTimerId);
}

// Sends a text in pieces of at most c_chunkSize bytes, each with its number counted from 1, the
// number of pieces and the total length. Cuts fall at byte counts, not between names, so the
// receiver has to join the pieces.
void SubpageViewerButton::sendListEvent(uint16_t eventId, const GfString& text)
{
    StringCommandDispatcher* dispatcher = StringCommandDispatcher::getInstance();
    if (!dispatcher)
        return;
    const uint16_t port = getAddressPort();
    const uint16_t address = getAddressCode();
    // An empty list still sends one event, "__none", with zero pieces and zero length, so the
    // master learns that nothing is there.
    if (text.empty()) {
        nStringVariant value(1);
        value.assign("__none", 6);
        dispatcher->sendCustomEvent(port, address, eventId, 0, 1, 0, 0, &value);
        return;
    }
    const std::size_t length = text.size();
    // Rounds up: a text of two and a half chunks gives 3 pieces, the last half full, and one of
    // exactly two chunks gives 2.
    const auto chunks = static_cast<int32_t>((length + c_chunkSize - 1) / c_chunkSize);
    for (int32_t i = 0; i < chunks; ++i) {
        const std::size_t from = static_cast<std::size_t>(i) * c_chunkSize;
        const std::size_t size = std::min(c_chunkSize, length - from);
        nStringVariant value(1);
        value.assign(text.c_str() + from, size);
        dispatcher->sendCustomEvent(port, address, eventId, 0, i + 1, chunks, static_cast<int32_t>(length), &value);
    }
}

// Sends the current subpage's name only when it differs from the last one sent, unless forced: A,
// A is reported once, but A, none, A three times. A missing subpage is reported on each call.
void SubpageViewerButton::reportCurrentSubpage(int32_t index, bool wrap, bool force)
{
    const uint16_t id = m_currentEventId.load();
    if (id == 0 || !m_group)
        return;
    Subpage* subpage = m_group->getSubpage(index, wrap);
    const GfString name = subpage ? subpage->getName() : GfString();
    {
        std::lock_guard lock(m_reportMutex);
        if (subpage && name == m_lastCurrentName && !force)
            return;
        // Remembering "__none" makes the next real subpage count as a change. The lock ends before
        // the event is sent, so it guards only the remembered name.
        m_lastCurrentName = subpage ? name : GfString("__none");
    }
    sendListEvent(id, name);
}

void SubpageViewerButton::reportSubpageLists()
{
    if (!m_group)
        return;
    // The hidden list goes out only along with the shown one, so a shown id of 0 silences both.
    if (const uint16_t shown = m_shownEventId.load(); shown != 0) {
        GfString list;
        m_group->createSubpageList(list, true, false);
        sendListEvent(shown, list);
        if (const uint16_t hidden = m_hiddenEventId.load(); hidden != 0) {
            m_group->createSubpageList(list, false, true);
            sendListEvent(hidden, list);
        }
    }
}

// Stop is posted first in both directions, to end any gesture or animation. Leaving then posts
// Deactivate; arriving posts an optional Relayout, a Refresh and finally Activate. The result is
// true only if setAllOffScreen returned true on leaving.
bool SubpageViewerButton::onScreenChanged(bool onScreen)
{
    bool result = false;
    // Done directly rather than through the queue, and before the registration test, so the flags
    // are cleared by the time this returns.
    if (!onScreen && m_group)
        result = m_group->setAllOffScreen();
    if (!m_registered.load())
        return result;
    if (!onScreen || !m_showSubpages.load()) {
        post(SubpageLayoutThread::Stop);
        if (!onScreen) {
            post(SubpageLayoutThread::Deactivate);
            return result;
        }
    } else {
        // At rest where it was: a touch the page's flip cut short (a key
        // held until it flipped) may have left the layout mid-gesture.
        post(SubpageLayoutThread::Stop);
        if (m_resetOnShow.load())
            post(SubpageLayoutThread::Relayout);
        post(SubpageLayoutThread::Refresh);
    }
    post(SubpageLayoutThread::Activate);
    return result;
}

// Gives null while the bar is switched off, so a caller must test the result.
ScrollIndicator* SubpageViewerButton::getScrollIndicator()
{
    return m_showScrollIndicator.load() ? &m_scrollIndicator : nullptr;
}

GfRect SubpageViewerButton::layoutClientRect() const
{
    auto* view = dynamic_cast<View*>(getView());
    // Without a view the rectangle is empty: edges are inclusive, so a right edge of -1 lies
    // before a left edge of 0.
    return view ? view->getScreenClientRect() : GfRect { 0, 0, -1, -1 };
}

// Paints inside the overlap of the painter's clip and the client area, then restores the clip for
// whatever is painted next. With a clip of 0 to 99 and a client area of 50 to 149 across, it
// paints 50 to 99.
void SubpageViewerButton::drawSubpages(GfPainter& painter)
{
    if (!m_group || !isVisible())
        return;
    const GfRect saved = painter.getClip();
    const GfRect client = layoutClientRect();
    const GfRect narrowed { std::max(saved.left, client.left), std::max(saved.top, client.top),
        std::min(saved.right, client.right), std::min(saved.bottom, client.bottom) };
    // A clip ending at 40 against a client area starting at 50 leaves nothing to paint. The clip
    // has not been changed yet, so returning here needs no restore.
    if (narrowed.left > narrowed.right || narrowed.top > narrowed.bottom)
        return;
    painter.setClip(narrowed);
    m_group->paintSubpages(painter);
    // Drawn after the subpages, so that they do not cover the bar.
    if (m_showScrollIndicator.load())
        m_scrollIndicator.draw(painter, client);
    painter.setClip(saved);
}
