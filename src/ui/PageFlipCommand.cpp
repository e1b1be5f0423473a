#include "ui/PageFlipCommand.h"

#include "core/App.h"
#include "core/SetupInterface.h"
#include "xml/XmlParser.h"

namespace {

const XmlTag c_types[] = {
    {"stan", PageFlipCommand::Standard},         {"prev", PageFlipCommand::Previous},
    {"sShow", PageFlipCommand::ShowPopup},       {"sHide", PageFlipCommand::HidePopup},
    {"sToggle", PageFlipCommand::TogglePopup},   {"scGroup", PageFlipCommand::ClearGroup},
    {"scPage", PageFlipCommand::ClearPage},      {"scPanel", PageFlipCommand::ClearPanel},
    {"forget", PageFlipCommand::Forget},         {"stanAni", PageFlipCommand::StandardAnimated},
    {"prevAni", PageFlipCommand::PreviousAnimated}, {"", 0},
};

GfString translated(const GfString& name)
{
    if (name.size() < 2 || name[0] != '_' || name[1] != '_')
        return name;
    SetupInterface* setup = App::getInstance()->getSetup();
    const GfString other = setup ? setup->translateSystemName(name) : GfString();
    return other.empty() ? name : other;
}

} // namespace

PageFlipCommand::PageFlipCommand(const GfString& pageName, uint32_t action, const GfString& popupPage,
                                 const GfString& transitionName, uint32_t transitionDirection,
                                 uint32_t transitionTime)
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
