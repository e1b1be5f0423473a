#include "program/ProgramLinkServices.h"

#include "ui/Panel.h"
#include "ui/PanelSetup.h"
#include "vorp/VorpPanelServices.h"

namespace {

// The project's sensor records address channels and levels that no element
// may carry: the master must still be told the port holds them.
class ProgramLinkServices final : public VorpPanelServices {
public:
    uint16_t sensorChannelCount(uint16_t port) override
    {
        return Panel::Instance()->setup().getSensorChannelCount(port);
    }
    uint16_t sensorLevelCount(uint16_t port) override { return Panel::Instance()->setup().getSensorLevelCount(port); }
};

} // namespace

VorpPanelServices& programLinkServices()
{
    static ProgramLinkServices services;
    return services;
}
