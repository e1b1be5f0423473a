// One screen of the project: the container of the elements placed on it and
// the stage on which popups are shown. A page is a Button (name, rectangle,
// background states, channel and address) with its children in two lists
// (ordinary ones, and the "vp" ones drawn above the ordinary popups), the
// popups shown on it in stacking order, the positions where dragged popups
// and popup groups were left, and whether it is the panel's current page.
//
// Popups are shown and hidden only through their page (attachPopup,
// detachPopup); showing a popup first hides the other shown members of its
// group. The page refers to its children and popups; it deletes none.
//
// Locks (the full order is in PagePanelInterface.h): the popup mutex is held
// through each attachPopup and detachPopup, so one show or hide with its
// group closing and notify strings completes before the next starts; it is
// recursive, since a show hides the group's other members from inside. The
// page mutex guards only the list of shown popups and is never held while a
// popup is shown or hidden or the drawing lock is waited for.
#pragma once

#include "graphics/GfPoint.h"
#include "kv/KvHeld.h"
#include "kv/KvLockPtr.h"
#include "ui/widgets/Button.h"

#include <map>
#include <vector>

class Popup;

class Page : public Button {
public:
    // Token ids of the page tag table.
    enum PageToken : int {
        PageElement = 1,
        PageName = 2,
        PageLeft = 3,
        PageTop = 4,
        PageWidth = 5,
        PageHeight = 6,
        ThemeStyle = 7,
        Group = 8,
        Timeout = 9,
        Modal = 10,
        PageAddress = 11,
        PageChannel = 12,
        PageAddressPort = 13,
        PageChannelPort = 14,
        Effect = 15,
        PageState = 16,
        PageButton = 17,
        ShowEffect = 18,
        ShowTime = 19,
        ShowLocX = 20,
        ShowLocY = 21,
        HideEffect = 22,
        HideTime = 23,
        HideLocX = 24,
        HideLocY = 25,
        ResetPos = 26,
        PageId = 27
    };

    // Makes the view of a page; the views install it once at start-up.
    // Without one a page has no view (its children may still get theirs).
    using PageViewFactory = std::unique_ptr<ModelView> (*)(Page& page);
    static void setViewFactory(PageViewFactory factory);

    explicit Page(TimerManager& timers = programTimers());
    ~Page() override;

    // Model and Button.
    void realize() override;
    ModelView* createView(ModelView* parentView) override;
    bool isDraggable() const override { return false; }
    void setDraggable(bool) override { }
    bool setParameter(
        int token, const char* text, const XmlAttributes* attributes, GfFixed xScale, GfFixed yScale) override;
    void executeCommand(CommandData& command) override;

    virtual void clipToScreen();
    bool isSystemPage() const;
    bool isUserPage() const;
    virtual void addButton(Model* child);
    virtual void addExtraButton(Model* child);
    virtual void moveButtonsBy(int dx, int dy, bool sizeToScreen, bool refresh);
    const std::vector<Model*>& getButtons() const { return m_buttons; }
    const std::vector<Model*>& getExtraButtons() const { return m_extraButtons; }
    Model* getScrollUpButton() const { return m_suButton; }
    Model* getScrollNextButton() const { return m_snButton; }
    Model* findButtonByChannel(uint16_t code) const;
    // The project's number of the page ("pageID"); subpages are found by it.
    uint32_t getPageId() const { return m_pageId.load(); }

    // Shown popups.
    void attachPopup(Popup* popup, bool notify);
    bool detachPopup(Popup* popup, bool closeGroup, bool notify);
    void togglePopup(Popup* popup, bool closeGroup, bool notify);
    void closePopupGroup(const GfString& group, Popup* except, bool notify);
    void clearPopups(bool notify);
    bool hasPopup(Popup* popup) const;
    bool isTopPopup(Popup* popup) const;
    Popup* getTopPopup() const;
    Popup* getFocusablePopup() const;
    // Lowest first; a copy taken under the page mutex.
    std::vector<Popup*> shownPopups() const;
    void addShownPopup(Popup* popup);
    void removeShownPopup(Popup* popup);
    void finishPopupEffects();
    void restorePopupPositions();
    void detachModalPopups();
    void sendPopupNotify(const char* prefix, Popup* popup);

    // Called by the page flip with the page's popup mutex held (PageFlipLock).
    void setCurrent(bool current);
    bool isCurrent() const { return m_isCurrent.load(); }

    // Where dragged popups were left.
    void storePopupPosition(Popup* popup, const GfPoint& point);
    void storeGroupPosition(const GfString& group, const GfPoint& point);
    bool hasStoredPosition(Popup* popup) const;
    GfPoint getStoredPosition(Popup* popup) const;

    // Navigation focus among the buttons.
    Model* getDefaultNavFocusModel() const;
    Model* getCurrentNavFocusModel() const;
    bool hasNavFocusModel() const { return getCurrentNavFocusModel() != nullptr; }
    void resetNavFocus();

    void takePageMutex() const;
    void givePageMutex() const;
    void takePopupMutex() const;
    void givePopupMutex() const;

protected:
    // createView's second half: the children's views under the page's view,
    // then the view's controllers and geometry.
    void createChildViews(ModelView* view, bool withExtraButtons);

private:
    bool hasStoredPositionLocked(Popup* popup, GfPoint* point) const;

    std::vector<Popup*> m_shownPopups;
    std::vector<Model*> m_buttons;
    std::vector<Model*> m_extraButtons;
    KvMutexPtr m_pageMutex;
    KvMutexPtr m_popupMutex;
    // Guarded by the page mutex, as the list.
    std::map<Popup*, GfPoint> m_popupPositions;
    std::map<GfString, GfPoint> m_groupPositions;
    std::atomic<bool> m_isCurrent { false };
    Model* m_suButton = nullptr;
    Model* m_snButton = nullptr;
    std::atomic<uint32_t> m_pageId { 0 };
};

// Holds a page's popup mutex for one scope.
using PopupMutexLock = KvHeld<&Page::takePopupMutex, &Page::givePopupMutex>;
