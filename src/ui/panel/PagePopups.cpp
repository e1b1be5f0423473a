// The popups shown on a page: showing, raising and hiding them, popup
// groups, notify strings, stored drag positions and the switch of the
// current page.
#include "base/Logger.h"
#include "base/nStringVariant.h"
#include "core/SoundManagerInterface.h"
#include "event/StringCommandDispatcher.h"
#include "graphics/GfGraphic.h"
#include "kv/KvHeld.h"
#include "ui/panel/Page.h"
#include "ui/panel/PagePanelInterface.h"
#include "ui/panel/Popup.h"
#include "ui/views/PopupViewInterface.h"
#include "ui/widgets/State.h"

#include <algorithm>

namespace {

// Holds a page's page mutex for one scope.
using PageMutexLock = KvHeld<&Page::takePageMutex, &Page::givePageMutex>;

// Silent without a sound manager, without a current state, or when the state's sound is 0.
void playPopupSound(Popup* popup)
{
    SoundManagerInterface* sound = PagePanelInterface::get()->services().soundManager.get();
    State* state = popup->getCurrentState();
    if (sound && state && state->getSound() != 0)
        sound->playSoundById(static_cast<int>(state->getSound()), popup->getCurrentStateIndex());
}

} // namespace

std::vector<Popup*> Page::shownPopups() const
{
    // Returned as a copy, so that callers can walk it without the page mutex while attaching and
    // detaching change the list itself.
    PageMutexLock lock(*this);
    return m_shownPopups;
}

bool Page::hasPopup(Popup* popup) const
{
    PageMutexLock lock(*this);
    return std::find(m_shownPopups.begin(), m_shownPopups.end(), popup) != m_shownPopups.end();
}

bool Page::isTopPopup(Popup* popup) const
{
    PageMutexLock lock(*this);
    return !m_shownPopups.empty() && m_shownPopups.back() == popup;
}

Popup* Page::getTopPopup() const
{
    PageMutexLock lock(*this);
    return m_shownPopups.empty() ? nullptr : m_shownPopups.back();
}

Popup* Page::getFocusablePopup() const
{
    // The back of the list is the topmost popup, so the walk goes from the back and finds the
    // highest one that can take the focus.
    const std::vector<Popup*> popups = shownPopups();
    // A popup fading out is on its way off: the focus goes past it.
    for (auto it = popups.rbegin(); it != popups.rend(); ++it) {
        if ((*it)->hasNavFocusModel() && !(*it)->isHidingOn(this))
            return *it;
    }
    return nullptr;
}

// Moves a listed popup to the top instead of listing it twice: with A, B, C shown, adding A gives
// B, C, A.
void Page::addShownPopup(Popup* popup)
{
    PageMutexLock lock(*this);
    auto it = std::find(m_shownPopups.begin(), m_shownPopups.end(), popup);
    if (it != m_shownPopups.end())
        m_shownPopups.erase(it);
    m_shownPopups.push_back(popup);
}

void Page::removeShownPopup(Popup* popup)
{
    PageMutexLock lock(*this);
    auto it = std::find(m_shownPopups.begin(), m_shownPopups.end(), popup);
    if (it != m_shownPopups.end())
        m_shownPopups.erase(it);
}

// Handles three cases: the popup is on top already, is listed further down, or is not listed. The
// popup mutex is held throughout, and closing the group takes it again through detachPopup on the
// same thread, so that mutex has to be re-entrant.
void Page::attachPopup(Popup* popup, bool notify)
{
    Logger::Instance()->Log(
        LogCat::Page, LogLevel::Diag, "Page::attachPopup %s @ %s", popup->getName().c_str(), getName().c_str());
    PopupMutexLock popups(*this);
    PagePanelInterface* panel = PagePanelInterface::get();
    PopupViewInterface* view = popup->getPopupView();
    // A popup on top sends no notify string, plays no sound and leaves its group alone. It is
    // attached again only when it was fading out; otherwise just its timer starts over.
    if (isTopPopup(popup)) {
        if (popup->isHidingOn(this))
            popup->attach(this);
        if (view)
            view->timerReset();
        return;
    }
    if (hasPopup(popup)) {
        if (notify)
            sendPopupNotify("@PPN-", popup);
        // A popup fading out is still listed, so it needs a real attach and its group closed, as a
        // new one does. One that is fully shown only moves to the top.
        if (popup->isHidingOn(this)) {
            closePopupGroup(popup->getGroup(), popup, notify);
            popup->attach(this);
        } else {
            addShownPopup(popup);
            if (ModelView* shown = popup->getView())
                shown->invalidate();
        }
        panel->setInputFocus(popup);
        return;
    }
    // The others of the group leave first, so their "@PPF-" strings go out before this popup's
    // "@PPN-".
    closePopupGroup(popup->getGroup(), popup, notify);
    if (notify)
        sendPopupNotify("@PPN-", popup);
    popup->attach(this);
    // A popup may be attached to a page that is not on screen; it then takes no focus and makes no
    // sound.
    if (isCurrent()) {
        panel->setInputFocus(popup);
        playPopupSound(popup);
    }
}

bool Page::detachPopup(Popup* popup, bool closeGroup, bool notify)
{
    Logger::Instance()->Log(
        LogCat::Page, LogLevel::Diag, "Page::detachPopup %s @ %s", popup->getName().c_str(), getName().c_str());
    PopupMutexLock popups(*this);
    // The rest of the group is closed even when this popup turns out not to be shown and the
    // result is false.
    if (closeGroup)
        closePopupGroup(popup->getGroup(), popup, notify);
    if (!hasPopup(popup)) {
        Logger::Instance()->Log(LogCat::Page, LogLevel::Diag,
            "Page::detachPopup() could not find popup %s in active list", popup->getName().c_str());
        return false;
    }
    if (notify)
        sendPopupNotify("@PPF-", popup);
    popup->detach(this);
    if (isCurrent())
        PagePanelInterface::get()->releaseInputFocus(popup);
    return true;
}

void Page::togglePopup(Popup* popup, bool closeGroup, bool notify)
{
    Logger::Instance()->Log(
        LogCat::Page, LogLevel::Diag, "Page::togglePopup %s @ %s", popup->getName().c_str(), getName().c_str());
    // Both halves run under the popup mutex, so that nothing shows or hides
    // the popup between the question and the answer.
    PopupMutexLock popups(*this);
    if (hasPopup(popup) && !popup->isHidingOn(this))
        detachPopup(popup, closeGroup, notify);
    else
        attachPopup(popup, notify);
}

void Page::closePopupGroup(const GfString& group, Popup* except, bool notify)
{
    // An empty name means no group. Without this return, showing one ungrouped popup would hide
    // every other ungrouped one.
    if (group.empty())
        return;
    for (Popup* popup : shownPopups()) {
        // Passing false for closeGroup keeps detachPopup from calling back into this method for
        // each member.
        if (popup != except && popup->getGroup() == group)
            detachPopup(popup, false, notify);
    }
}

void Page::clearPopups(bool notify)
{
    const std::vector<Popup*> popups = shownPopups();
    GfGraphic* graphic = GfGraphic::getInstance();
    // Updates are held once around the whole loop rather than for each popup; the release below
    // has to be reached for each hold.
    graphic->holdUpdate();
    for (Popup* popup : popups)
        detachPopup(popup, false, notify);
    graphic->releaseUpdate();
}

void Page::sendPopupNotify(const char* prefix, Popup* popup)
{
    if (!popup->isUserPage() || !PagePanelInterface::get()->pageTrack())
        return;
    // A popup "Volume" shown on page "Main" gives "@PPN-Volume;Main", sent to port 1.
    GfString text(prefix);
    text += popup->getName();
    text += ';';
    text += getName();
    nStringVariant variant(1);
    variant.assign(text.data(), text.size());
    StringCommandDispatcher::getInstance()->sendString(1, &variant);
}

void Page::finishPopupEffects()
{
    for (Popup* popup : shownPopups())
        popup->finishEffect();
}

void Page::restorePopupPositions()
{
    // Unlike the other walks, this one goes over the list itself, so moveToStoredPosition runs
    // with the page mutex held.
    PageMutexLock lock(*this);
    for (Popup* popup : m_shownPopups)
        popup->moveToStoredPosition(this);
}

void Page::detachModalPopups()
{
    for (Popup* popup : shownPopups()) {
        if (popup->isModal())
            detachPopup(popup, true, true);
    }
}

void Page::setCurrent(bool current)
{
    // Stored first, so that whatever runs below already sees the new value. Leaving hides the
    // modal popups and ends running effects; entering puts the shown popups back at their stored
    // positions.
    m_isCurrent.store(current);
    if (!current) {
        detachModalPopups();
        finishPopupEffects();
    } else {
        restorePopupPositions();
    }
}

void Page::storePopupPosition(Popup* popup, const GfPoint& point)
{
    PageMutexLock lock(*this);
    m_popupPositions[popup] = point;
}

void Page::storeGroupPosition(const GfString& group, const GfPoint& point)
{
    if (group.empty())
        return;
    {
        // Held for this block only: shownPopups and storePopupPosition below take the page mutex
        // themselves.
        PageMutexLock lock(*this);
        m_groupPositions[group] = point;
    }
    // Draggable members shown now also get the point as their own position; the others find it
    // through the group entry.
    for (Popup* popup : shownPopups()) {
        if (popup->getGroup() == group && popup->isDraggable())
            storePopupPosition(popup, point);
    }
}

// The caller holds the page mutex. For a draggable popup the group's position wins over its own:
// with the group at (10, 20) and the popup at (50, 60), the result is (10, 20). When nothing is
// stored, the point is left untouched.
bool Page::hasStoredPositionLocked(Popup* popup, GfPoint* point) const
{
    if (!popup->getGroup().empty() && popup->isDraggable()) {
        auto group = m_groupPositions.find(popup->getGroup());
        if (group != m_groupPositions.end()) {
            *point = group->second;
            return true;
        }
    }
    auto own = m_popupPositions.find(popup);
    if (own == m_popupPositions.end())
        return false;
    *point = own->second;
    return true;
}

bool Page::hasStoredPosition(Popup* popup) const
{
    PageMutexLock lock(*this);
    GfPoint point;
    return hasStoredPositionLocked(popup, &point);
}

// Gives a default point when nothing is stored, which looks the same as a stored default point;
// hasStoredPosition tells the two apart.
GfPoint Page::getStoredPosition(Popup* popup) const
{
    PageMutexLock lock(*this);
    GfPoint point;
    return hasStoredPositionLocked(popup, &point) ? point : GfPoint {};
}
