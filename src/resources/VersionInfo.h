// The versions of the project file's format and of the design tool that made
// it: the versionInfo section, kept like ProjectInfo for the setup information
// page and overwritten field by field by each project file read.
#pragma once

#include "base/GfString.h"
#include "xml/XmlAttributes.h"

class VersionInfo {
public:
    // Ids of the versionInfo section's table.
    enum : int { Section = 1, FileVersion, DesignVersion };

    static VersionInfo* getInstance();

    VersionInfo() = default;
    virtual ~VersionInfo();

    // Id 2 assigns fileVersion, 3 designVersion; any other id changes
    // nothing. Returns true.
    bool setAttribute(int id, const char* value, const XmlAttributes* attributes);

    GfString fileVersion;
    GfString designVersion;

    static VersionInfo* _instance;
};
