/*
 * Gathers the screen size from the settings and the reference size from the PHAL, both turned to
 * the current rotation.
 */
#include "loader/XmlSetupScreen.h"

#include "phal/PHAL.h"
#include "phal/PHALKeeper.h"
#include "settings/LocalInfo.h"

#include <utility>

XmlSetupScreen XmlSetupScreen::of(const LocalInfo& settings)
{
    XmlSetupScreen screen;
    screen.width = settings.get(&LocalRecord::screenWidth);
    screen.height = settings.get(&LocalRecord::screenHeight);
    int rotation = 0;
    // Without a PHAL the rotation counts as 0 and the reference fields keep their initial values.
    if (PHAL* phal = PHALKeeper::getInstance()->phal()) {
        rotation = phal->getRotation();
        screen.scaling = phal->supportsResolutionSetupPages();
        screen.referenceWidth = phal->getDefaultScreenWidth();
        screen.referenceHeight = phal->getDefaultScreenHeight();
    }
    screen.sideways = rotation == 90 || rotation == 270;
    // Both pairs turn together, so their ratios stay comparable: 800x480 at 90 degrees becomes
    // 480x800.
    if (screen.sideways) {
        std::swap(screen.width, screen.height);
        std::swap(screen.referenceWidth, screen.referenceHeight);
    }
    return screen;
}
