// The page and popup commands of the panel: pages flipped, popups shown,
// hidden and toggled, popup groups. Names arrive as the master wrote them
// (no override of system names); an empty page name is the current page.
// The Panel operations log and refuse what does not exist.
#include "ui/panel/Panel.h"

#include "event/CommandData.h"

namespace {

// Ids of the page and popup group.
enum : uint32_t {
    c_showPopup = 112,
    c_hidePopup = 113,
    c_togglePopup = 114,
    c_hidePopupAnywhere = 115,
    c_clearPagePopups = 116,
    c_clearAllPopups = 117,
    c_addToGroup = 118,
    c_removeFromGroup = 119,
    c_clearGroup = 120,
    c_flipPage = 121,
    c_flipPageWithEffect = 122,
};

// A plain flip: no effect, the default transition time.
constexpr uint32_t c_plainFlipTime = 15;

} // namespace

bool Panel::executePageCommand(CommandData& data)
{
    const CmdPageRecord& r = data.record<CmdPageRecord>();
    // popupCommand: the page first, the popup second; the other records
    // carry their one name (or popup, then group) first.
    const GfString first(r.first);
    const GfString second(r.second);
    switch (data.id) {
    case c_showPopup:
        attachPopup(second, first, false);
        break;
    case c_hidePopup:
        detachPopup(second, first, false);
        break;
    case c_togglePopup:
        togglePopup(second, first, false);
        break;
    case c_hidePopupAnywhere:
        detachPopupAnywhere(first, true);
        break;
    case c_clearPagePopups:
        clearAllPopups(first, false);
        break;
    case c_clearAllPopups:
        clearAllPopups(GfString(), false);
        break;
    case c_addToGroup:
        setPopupGroup(first, second);
        break;
    // Whatever group follows the popup, it leaves its own.
    case c_removeFromGroup:
        setPopupGroup(first, GfString());
        break;
    case c_clearGroup:
        clearPopupGroup(first);
        break;
    case c_flipPage:
        flipToPage(first, true, false, GfString(), 0, c_plainFlipTime, false);
        break;
    case c_flipPageWithEffect:
        flipToPage(first, true, false, second, r.value1, r.value2, true);
        break;
    default:
        return false;
    }
    return true;
}
