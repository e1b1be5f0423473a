// The setup pages of the platform, registered by the platform's
// initialisation (App::getSetup / App::setSetup); the setup subsystem adds the
// operations its users call.
#pragma once

class SetupInterface {
public:
    virtual ~SetupInterface() = default;
    // Flips the panel to the page "__setup".
    virtual void showSetupPage() = 0;
};
