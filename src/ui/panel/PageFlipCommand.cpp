#include "ui/panel/PageFlipCommand.h"

#include "base/Logger.h"
#include "core/SetupInterface.h"
#include "ui/panel/PagePanelInterface.h"
#include "xml/XmlParser.h"

namespace {

const XmlTag c_types[] = {
    { "stan", PageFlipCommand::Standard },
    { "prev", PageFlipCommand::Previous },
    { "sShow", PageFlipCommand::ShowPopup },
    { "sHide", PageFlipCommand::HidePopup },
    { "sToggle", PageFlipCommand::TogglePopup },
    { "scGroup", PageFlipCommand::ClearGroup },
    { "scPage", PageFlipCommand::ClearPage },
    { "scPanel", PageFlipCommand::ClearPanel },
    { "forget", PageFlipCommand::Forget },
    { "stanAni", PageFlipCommand::StandardAnimated },
    { "prevAni", PageFlipCommand::PreviousAnimated },
    { "", 0 },
};

GfString translated(const GfString& name)
{
    if (name.size() < 2 || name[0] != '_' || name[1] != '_')
        return name;
    SetupInterface* setup = PagePanelInterface::get()->services().setup.get();
    const GfString other = setup ? setup->translateSystemName(name) : GfString();
    return other.empty() ? name : other;
}

} // namespace

PageFlipCommand::PageFlipCommand(const GfString& pageName, uint32_t action, const GfString& popupPage,
    const GfString& transitionName, uint32_t transitionDirection, uint32_t transitionTime)
    : action(action)
    , pageName(pageName)
    , popupPage(popupPage)
    , transitionTime(transitionTime)
    , transitionDirection(transitionDirection)
    , transitionName(transitionName)
{
}

uint32_t PageFlipCommand::actionOfType(const char* type)
{
    return static_cast<uint32_t>(XmlParser::lookupTag(c_types, type ? type : ""));
}

bool PageFlipCommand::matches(const GfString& name, uint32_t requested) const
{
    if (requested != action)
        return false;
    if (action == Previous || action == ClearPanel || action == PreviousAnimated)
        return true;
    return translated(name) == pageName;
}

// Every flip sends the page-tracking string; every popup action asks for
// the notify strings.
void PageFlipCommand::execute() const
{
    PagePanelInterface* panel = PagePanelInterface::get();
    const GfString name = translated(pageName);
    Logger::Instance()->Log(LogCat::Page, LogLevel::Diag, "PageFlipCommand::execute(): pageName[%s] action[%d]",
        name.c_str(), static_cast<int>(action));
    const GfString none;
    switch (action) {
    case Standard:
        panel->flipToPage(pageName, true, true, none, 0, 15, false);
        break;
    case Previous:
        panel->flipToPage(none, true, true, none, 0, 15, false);
        break;
    case ShowPopup:
        panel->attachPopup(name, popupPage, true);
        break;
    case HidePopup:
        panel->detachPopup(name, popupPage, true);
        break;
    case TogglePopup:
        panel->togglePopup(name, popupPage, true);
        break;
    case ClearGroup:
        panel->closePopupGroup(name, true);
        break;
    case ClearPage:
        panel->clearAllPopups(name, true);
        break;
    case ClearPanel:
        panel->clearAllPopups(none, true);
        break;
    case Forget:
        panel->flipToPage(pageName, false, true, none, 0, 15, false);
        break;
    case StandardAnimated:
        panel->flipToPage(pageName, true, true, transitionName, transitionDirection, transitionTime, false);
        break;
    case PreviousAnimated:
        panel->flipToPage(none, true, true, transitionName, transitionDirection, transitionTime, false);
        break;
    default:
        Logger::Instance()->Log(LogCat::Page, LogLevel::Warn,
            "PageFlipCommand::execute - unknown page flip command [%d]", static_cast<int>(action));
        break;
    }
}
