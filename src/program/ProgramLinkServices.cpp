#include "program/ProgramLinkServices.h"

#include "vorp/VorpPanelServices.h"

VorpPanelServices& programLinkServices()
{
    static VorpPanelServices services;
    return services;
}
