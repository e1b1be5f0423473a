// One network of the mesh site survey. The key (name) is the extended PAN id
// followed by one byte holding the channel, so a network heard on two
// channels is listed twice; extPanId is the id alone, what the page shows
// and what a connect stores.
#pragma once

#include "base/GfString.h"

#include <cstdint>

struct ScanElementMesh {
    GfString name;
    GfString extPanId;
    int32_t channel = 0;
    bool flag = false;
    bool selected = false;
    // Scans left before the entry is dropped; 4 whenever it is seen.
    int32_t lifetime = 0;
};
