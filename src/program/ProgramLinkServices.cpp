#include "program/ProgramLinkServices.h"

#include "core/App.h"
#include "ui/panel/Panel.h"
#include "vorp/VorpPanelServices.h"

namespace {

// The sensors the project places on a port report on channel and level
// codes that no page registers: the counts the device announces for the
// port reach them too.
class ProgramVorpPanelServices : public VorpPanelServices {
public:
    using VorpPanelServices::VorpPanelServices;
    uint16_t sensorChannelCount(uint16_t port) override
    {
        return Panel::Instance()->setup().getSensorChannelCount(port);
    }
    uint16_t sensorLevelCount(uint16_t port) override { return Panel::Instance()->setup().getSensorLevelCount(port); }
};

} // namespace

VorpPanelServices& programLinkServices()
{
    static ProgramVorpPanelServices services(App::getInstance()->telnetRef());
    return services;
}
