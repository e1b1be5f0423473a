// The profile manager of the settings subsystem, created during the
// application's initialisation where the platform supports profiles and held
// by the application (App::getProfileManager).
#pragma once

class ProfileManagerInterface {
public:
    virtual ~ProfileManagerInterface() = default;
    // Loads the profile file or creates the default profile, and selects the
    // active one.
    virtual void realize() = 0;
};
