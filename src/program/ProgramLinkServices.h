// The program's one set of control-link services: what the link's manager,
// router and scanner and the network page's master lists ask of the panel.
// Made on first use and kept to the end of the process, so that it outlives
// the manager (the platform's) and the lists (the setup pages').
#pragma once

class VorpPanelServices;

VorpPanelServices& programLinkServices();
