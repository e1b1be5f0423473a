// The control link counts its messages, blinks and master-status requests
// in the panel's statistics registry, by the registry's own ids.
#pragma once

#include "settings/StatManager.h"

using VorpLinkStatistics = StatManager;
