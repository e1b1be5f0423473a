// One entry of a button's page-flip list: an action (flip to a page, go
// back, show, hide or toggle a popup, clear popups) and the names it acts
// on, with the page transition of the animated flips.
#pragma once

#include "base/GfString.h"

#include <cstdint>

class PageFlipCommand {
public:
    enum Action : uint32_t {
        NoAction = 0,
        Standard = 1,
        Previous = 2,
        ShowPopup = 3,
        HidePopup = 4,
        TogglePopup = 5,
        ClearGroup = 6,
        ClearPage = 7,
        ClearPanel = 8,
        Forget = 9,
        StandardAnimated = 10,
        PreviousAnimated = 11
    };

    PageFlipCommand(const GfString& pageName, uint32_t action, const GfString& popupPage,
        const GfString& transitionName, uint32_t transitionDirection, uint32_t transitionTime);

    // The action of a "type" word of a project file's "pf" element; 0 for
    // a word outside the table.
    static uint32_t actionOfType(const char* type);

    // Whether a removal request names this entry: the same action and, for
    // actions that name something, the same name ("__" names translated
    // by the setup pages first).
    bool matches(const GfString& name, uint32_t action) const;
    // Runs the action through the panel (PagePanelInterface).
    void execute() const;

    uint32_t action;
    GfString pageName;
    GfString popupPage;
    uint32_t transitionTime;
    uint32_t transitionDirection;
    GfString transitionName;
};
