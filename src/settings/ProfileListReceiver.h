// The profile manager of the settings subsystem as the profile file's reader
// sees it: the list's own elements (such as active) by id, and each profile
// record, which the manager copies.
#pragma once

#include "xml/XmlAttributes.h"

class Profile;

class ProfileListReceiver {
public:
    virtual ~ProfileListReceiver() = default;
    virtual void setParameter(int id, const char* text, const XmlAttributes* attributes) = 0;
    virtual void addProfile(const Profile& profile, int flags) = 0;
};
