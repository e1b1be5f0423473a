// The setup pages of the platform, registered by the platform's
// initialisation (App::getSetup / App::setSetup); the setup subsystem adds the
// operations its users call.
#pragma once

#include "base/GfString.h"

class SetupInterface {
public:
    virtual ~SetupInterface() = default;
    // Flips the panel to the page "__setup".
    virtual void showSetupPage() = 0;
    // The setup pages' own name for a system page or popup name ("__..."),
    // empty when they have none.
    virtual GfString translateSystemName(const GfString& name)
    {
        (void)name;
        return GfString();
    }
};
